/*
 * Helpers shared by the backup tool tests. They capture the log in a private file, record how a
 * client tool was invoked through a wrapper script, open a Qt SQL connection to the database that
 * the settings name, and wait for signals or for the binlog archive. Each wait gives up after a
 * minute.
 */
#include "console/backup/ToolTestSupport.h"

#include "backup/binlog/ArchiveChain.h"
#include "core/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <gtest/gtest.h>

namespace sc::test {

// The log file sits in dir_, which lives exactly as long as this object; the destructor closes the
// log before dir_ is removed.
LogCapture::LogCapture() { Log::open(dir_.filePath(QStringLiteral("console.log"))); }

LogCapture::~LogCapture() { Log::close(); }

QByteArray LogCapture::text() const {
    QFile file(dir_.filePath(QStringLiteral("console.log")));
    // Gives an empty array when nothing has been logged yet or the file cannot be read.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncates the file to zero length, leaving it at the path that Log::open was given.
void LogCapture::clear() { QFile::resize(dir_.filePath(QStringLiteral("console.log")), 0); }

RecordingTool::RecordingTool(const QString &realTool) {
    // The script writes each argument on its own line and takes the option file from $1 after
    // stripping --defaults-file=. It records the octal modes (such as 600) of that file and its
    // folder, then execs the real tool so that the tool's output and exit status come through
    // unchanged.
    const QString script = QStringLiteral("dir='%1'\n"
                                          "printf '%s\\n' \"$@\" >\"$dir/args\"\n"
                                          "file=${1#--defaults-file=}\n"
                                          "stat -c %a \"$file\" >\"$dir/mode\"\n"
                                          "stat -c %a \"$(dirname \"$file\")\" >\"$dir/folder\"\n"
                                          "exec '%2' \"$@\"\n")
                               .arg(dir_.path(), realTool);
    writeScript(dir_, QStringLiteral("tool"), script);
}

QString RecordingTool::program() const { return dir_.filePath(QStringLiteral("tool")); }

QString RecordingTool::recorded(const char *name) const {
    QFile file(dir_.filePath(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList RecordingTool::arguments() const {
    // SkipEmptyParts also drops empty arguments, and an argument holding a newline would come back
    // split.
    return recorded("args").split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString RecordingTool::optionFileMode() const { return recorded("mode").trimmed(); }

QString RecordingTool::optionFolderMode() const { return recorded("folder").trimmed(); }

void expectSecretsKept(const RecordingTool &tool, const QString &password, const QByteArray &log) {
    const QStringList arguments = tool.arguments();
    ASSERT_FALSE(arguments.isEmpty()) << "the tool did not run";
    ASSERT_TRUE(arguments.first().startsWith(QLatin1String("--defaults-file=")))
        << arguments.first().toStdString();
    for (const QString &argument : arguments)
        EXPECT_FALSE(argument.contains(password)) << argument.toStdString();
    EXPECT_EQ(tool.optionFileMode(), QStringLiteral("600"));
    EXPECT_EQ(tool.optionFolderMode(), QStringLiteral("700"));
    // The option file's path is the first argument without its prefix; both the file and its
    // folder must be gone once the tool has ended.
    const QFileInfo optionFile(arguments.first().mid(int(qstrlen("--defaults-file="))));
    EXPECT_FALSE(optionFile.exists()) << optionFile.filePath().toStdString();
    EXPECT_FALSE(QFileInfo::exists(optionFile.path())) << optionFile.path().toStdString();
    EXPECT_FALSE(log.contains(password.toUtf8()));
}

ServerConnection::ServerConnection(const Settings &settings) {
    // Qt registers connections globally by name, so the counter gives each object its own name
    // rather than replacing another object's connection.
    static int connections = 0;
    name_ = QStringLiteral("tool-tests-%1").arg(++connections);
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name_);
    db_.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + settings.database.socket);
    db_.setUserName(settings.database.user);
    db_.setPassword(settings.database.password);
    db_.setDatabaseName(settings.database.name);
    // EXPECT rather than ASSERT, because a fatal assertion cannot return from a constructor.
    EXPECT_TRUE(db_.open()) << db_.lastError().text().toStdString();
}

ServerConnection::~ServerConnection() {
    db_.close();
    // Drops this handle before removeDatabase, which wants no QSqlDatabase still using the
    // connection.
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
}

QStringList ServerConnection::query(const QString &sql) {
    QSqlQuery q(db_);
    EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    QStringList rows;
    while (q.next())
        rows.append(q.value(0).toString());
    // A failed statement gives an empty list as well as a test failure.
    return rows;
}

QString ServerConnection::lastValue(const QString &sql) {
    QSqlQuery q(db_);
    EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    // last() fails when there are no rows, which gives an empty string; otherwise the last field
    // of the last row is returned.
    return q.last() ? q.value(q.record().count() - 1).toString() : QString();
}

QString writeScript(const QTemporaryDir &dir, const QString &name, const QString &body) {
    const QString path = dir.filePath(name);
    QFile file(path);
    // If the open fails, the path is still returned, and the failure shows when the script is run.
    if (file.open(QIODevice::WriteOnly))
        file.write("#!/bin/sh\n" + body.toUtf8());
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// A count above zero covers a signal that came before the wait began.
bool waitForSignal(QSignalSpy &spy) { return spy.count() > 0 || spy.wait(60000); }

void runWithoutWaiting(ToolOperation &operation, Reporter &reporter, QSignalSpy &finished) {
    operation.run(reporter);
    // Checked straight after run() returns: the end must come later, from the event loop.
    EXPECT_EQ(finished.count(), 0) << "the console waited for the tool";
    ASSERT_TRUE(waitForSignal(finished));
}

bool waitForArchive(const QString &folder, const QString &serverState) {
    return QTest::qWaitFor(
        [&] {
            QString error;
            // Read errors are ignored; an archive that is missing or not yet caught up only keeps
            // the loop polling.
            const std::optional<ArchiveChain> chain = ArchiveChain::read(folder, false, &error);
            return chain && chain->end().text() == serverState;
        },
        60000);
}

} // namespace sc::test
