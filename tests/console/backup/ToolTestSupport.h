#pragma once

#include "backup/ToolOperation.h"
#include "console/core/RecordingReporter.h"
#include "core/Reporter.h"
#include "core/Settings.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class QSignalSpy;

namespace sc::test {

// The log written to a private file for the life of this object.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    QByteArray text() const;
    // Empties the log for what a test does next.
    void clear();

private:
    QTemporaryDir dir_;
};

// A stand-in for a client tool: a script that records its arguments and the modes of the
// option file named by its first argument and of that file's folder, then runs the real
// tool with the same arguments.
class RecordingTool {
public:
    explicit RecordingTool(const QString &realTool);
    QString program() const;
    QStringList arguments() const;
    QString optionFileMode() const;
    QString optionFolderMode() const;

private:
    QString recorded(const char *name) const;
    QTemporaryDir dir_;
};

// The tool's secrets stayed secret: the option file came first, private while the tool ran
// and gone after; the password was in no argument and is not in the log.
void expectSecretsKept(const RecordingTool &tool, const QString &password, const QByteArray &log);

// A connection of its own to the database the settings name, for preparing and checking data
// (TestDatabase, by contrast, makes a fresh database of its own).
class ServerConnection {
public:
    explicit ServerConnection(const Settings &settings);
    ~ServerConnection();
    // Runs one statement; returns the first column of every row.
    QStringList query(const QString &sql);
    // The last column of the last row.
    QString lastValue(const QString &sql);

private:
    QString name_;
    QSqlDatabase db_;
};

// A small executable shell script in dir.
QString writeScript(const QTemporaryDir &dir, const QString &name, const QString &body);

// Waits until the spy saw one signal; false after a minute.
bool waitForSignal(QSignalSpy &spy);

// Starts a run of operation and waits until finished, its spy, saw the end. The end must not
// come before run() returns: the console does not wait for the tool. Call it inside
// ASSERT_NO_FATAL_FAILURE.
void runWithoutWaiting(ToolOperation &operation, Reporter &reporter, QSignalSpy &finished);

// Waits until the binary-log archive in folder holds every transaction up to serverState
// (@@gtid_binlog_pos); false after a minute.
bool waitForArchive(const QString &folder, const QString &serverState);

} // namespace sc::test
