#pragma once

#include "backup/PruneOperation.h"
#include "backup/ToolOperation.h"
#include "backup/folder/Manifest.h"
#include "core/DatabaseFacts.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>

namespace sc {

class DumpWriter;

// The backup: the dump tool writes the database into BACKUP<stamp>.sql (.sql.gz, .sql.zst when
// compressed) in the backup folder, next to its manifest. The dump goes to a hidden temporary
// file in that folder first and takes the final name only when the tool exited with status 0
// and the dump ends with its completion line, so a file under the final name is always a
// whole dump, and only once its manifest is there (a failure removes both). Before the dump,
// leftovers of dead and failed runs are removed and the free space is checked against an
// estimate of the dump and its manifest (pruning first when that is short); after a success
// the folder is pruned, unless a drill follows (the prune then waits for its verdict). lblm,
// the backup's status line, tells the outcome.
//
// The dump holds the tables, views, triggers, routines, events and sequences, and the history of
// system-versioned tables when the tool can dump it. It reads one snapshot (one transaction,
// no writer held) when backup/consistency says so or, in auto, when every table is InnoDB;
// otherwise it locks the database's tables for its duration, and says which tables forced
// that. With a snapshot and a server that writes a binary log, the dump records the log's
// position and GTID state, which go into the manifest; a dump without them fails. A dump that
// fails because a table's definition changed under its snapshot starts over, at most
// kRetries times.
//
// Before the database, the dump tool writes the server's accounts, roles and grants
// (--system=users, as statements that load on a server that has some of them already) into
// BACKUP<stamp>.accounts.sql beside the dump, the same way (hidden file, mode, compression, its
// size and SHA-256 in the manifest; it takes its final name after the manifest, before the
// dump). A failure there fails the accounts file, not the backup: the log, the manifest, the
// outcome and accountsFailure() give its reason.
class BackupOperation : public ToolOperation {
    Q_OBJECT
public:
    BackupOperation(const Settings &settings, TimeSource now, DatabaseSurvey survey,
                    QObject *parent = nullptr);

    // A second start within the same second (the same file name) is refused.
    void run(Reporter &reporter) override;
    // Whether a drill follows the next runs: their manifests say a drill is due, and they do
    // not prune after their success (the prune follows the drill). Not set: no drill follows.
    void setDrillFollows(bool follows) { drillFollows_ = follows; }
    // The backup the last successful run wrote, and its size in bytes.
    const QString &file() const { return file_; }
    qint64 size() const { return size_; }
    // Why the last successful run kept no accounts file; empty when it kept one.
    const QString &accountsFailure() const { return accountsFailure_; }
    // How often the last run started the dump over.
    int retries() const { return retries_; }

    static constexpr int kRetries = 2;

protected:
    void afterSuccess(std::function<void()> done) override;

private:
    // Why the folder lacks room for a dump of about estimate bytes and its manifest; empty
    // when it has room.
    QString spaceShortfall(qint64 estimate, qint64 manifestBytes) const;
    // The manifest of a dump of the database as facts has it, without the dump's own values.
    Manifest manifestFor(const DatabaseFacts &facts) const;
    void dump(Reporter &reporter, const QString &stamp, const DatabaseFacts &facts,
              int attempt = 0);
    // Says in the log what the dump leaves out or holds because of the tool, the tables or
    // the settings.
    void logLimits(const Manifest &manifest, const DatabaseFacts &facts) const;
    // Whether the dump tool can dump the history of system-versioned tables (--dump-history
    // in its --help); asked once per program.
    bool toolDumpsHistory();
    // Dumps the accounts into their hidden file (accountsWriter_, or why not in
    // accountsFailure_), then next.
    void dumpAccounts(const QString &stamp, std::function<void()> next);
    // Runs a prune, then next.
    void pruneThen(std::function<void()> next);

    bool drillFollows_ = false;
    QString lastStamp_;
    QString file_;
    qint64 size_ = -1;
    int retries_ = 0;
    QHash<QString, bool> dumpsHistory_;
    std::shared_ptr<DumpWriter> accountsWriter_;
    QString accountsFailure_;
    DatabaseSurvey survey_;
    PruneOperation prune_;
};

} // namespace sc
