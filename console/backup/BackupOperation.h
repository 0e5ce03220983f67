#pragma once

#include "backup/PruneOperation.h"
#include "backup/ToolOperation.h"
#include "backup/folder/Manifest.h"
#include "core/DatabaseFacts.h"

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

protected:
    void afterSuccess(std::function<void()> done) override;

private:
    // Why the folder lacks room for a dump of about estimate bytes and its manifest; empty
    // when it has room.
    QString spaceShortfall(qint64 estimate, qint64 manifestBytes) const;
    // The manifest of a dump of the database as facts has it, without the dump's own values.
    Manifest manifestFor(const DatabaseFacts &facts) const;
    void dump(Reporter &reporter, const QString &stamp, const DatabaseFacts &facts);
    // Dumps the accounts into their hidden file (accountsWriter_, or why not in
    // accountsFailure_), then next.
    void dumpAccounts(const QString &stamp, std::function<void()> next);
    // Runs a prune, then next.
    void pruneThen(std::function<void()> next);

    bool drillFollows_ = false;
    QString lastStamp_;
    QString file_;
    qint64 size_ = -1;
    std::shared_ptr<DumpWriter> accountsWriter_;
    QString accountsFailure_;
    DatabaseSurvey survey_;
    PruneOperation prune_;
};

} // namespace sc
