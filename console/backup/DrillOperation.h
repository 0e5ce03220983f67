#pragma once

#include "backup/RestoreLoad.h"
#include "backup/ScratchServer.h"
#include "backup/folder/Manifest.h"
#include "core/TimeSource.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace sc {

class ArchiveDrill;
class Reporter;
class ToolRun;
struct Settings;

// The restore drill: a backup is only good once it has been loaded. The drill compares the
// file with its manifest (size and SHA-256), starts a throwaway server (ScratchServer), loads
// the backup into it as a restore does (RestoreLoad), and checks that every object of the
// manifest (tables, sequences, views, triggers, routines, events) exists, that versioned tables
// kept their history rows, and that CHECK TABLE finds each one ok; it counts the rows of each. The
// outcome goes into the manifest's "verified" record, and the server and its folder go,
// whatever happened. Where the binary log is archived, the drill then proves the archive on the
// same server (ArchiveDrill): its outcome goes into the manifest's "pitr_verified", and fails
// the point-in-time check, not the drill. A failed drill is told as a failed backup: the backup's
// status line, the log and a notice; the file stays, but no longer counts as good for retention.
class DrillOperation : public QObject {
    Q_OBJECT
public:
    DrillOperation(const Settings &settings, TimeSource now, QObject *parent = nullptr);
    ~DrillOperation() override;

    // Where the throwaway servers' folders go: verify/workdir, else the backup folder's parent
    // (the same disk as the backups).
    static QString workFolder(const Settings &settings);
    // Why an automatic drill does not run (verify/drill off, or auto without a server
    // program); empty when it runs.
    static QString skipReason(const Settings &settings);
    // The backups (paths) in the backup folder whose drill is due and has no result, newest
    // first: a killed console's, or one whose drill failed before it could record a result.
    // None when drills do not run.
    static QStringList undrilledBackups(const Settings &settings);
    // Whether the backup file's drill, if due and drills run, passed: what the health check and
    // the overdue alerts count as good (a file without a readable manifest is not asked).
    static std::function<bool(const QString &file)> passedIfDue(const Settings &settings);

    // Drills the backup file (a path); finished() follows once, possibly before run() returns.
    // Only one drill runs at a time: a second start while one runs fails at once.
    void run(Reporter &reporter, const QString &file);
    bool running() const { return running_; }
    // The backup the latest run drilled, and why it failed (empty after a success).
    const QString &file() const { return file_; }
    const QString &failure() const { return failure_; }
    // Why the latest run's check of the archive failed; empty when it passed or did not run.
    QString archiveFailure() const;

signals:
    void finished(bool ok);

private:
    void startServer();
    void load();
    // Each table, sequence, view, trigger, routine and event the manifest lists must be there,
    // and each versioned table hold at least the history rows it recorded (when its history
    // was dumped); then the tables are checked.
    void checkObjects();
    void checkHistory();
    void checkTables();
    void countRows(const QStringList &tables);
    void checkArchive();
    // Runs SQL on the throwaway server with the client tool; then(output) after a success.
    void query(const QString &sql, std::function<void(const QByteArray &)> then);
    void fail(const QString &reason);
    // Records the outcome in the manifest, stops the server, then tells the outcome.
    void conclude(bool ok, const QString &reason);

    const Settings &settings_;
    const TimeSource now_;
    Reporter *reporter_ = nullptr;
    bool running_ = false;
    bool concluding_ = false;
    QString file_;
    QString failure_;
    Manifest manifest_;
    QDateTime started_;
    QElapsedTimer elapsed_;
    QJsonObject rows_;
    QJsonObject pitrVerified_;
    std::unique_ptr<ArchiveDrill> archiveDrill_;
    std::unique_ptr<ScratchServer> server_;
    std::unique_ptr<RestoreLoad> load_;
    QPointer<ToolRun> tool_;
};

} // namespace sc
