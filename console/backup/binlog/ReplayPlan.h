#pragma once

#include "backup/binlog/ArchiveChain.h"
#include "backup/binlog/BinlogScan.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace sc {

// Where a restore to a moment ends: before the first transaction at or after time, or before
// the transaction gtid.
struct ReplayTarget {
    QDateTime time; // invalid when gtid is set
    std::optional<Gtid> gtid;
    QString text() const;
};

// What a restore to a moment does: the backup it loads, then the archived transactions after
// the backup's GTID state up to the target, from these files.
struct ReplayPlan {
    QString backup; // its name in the backup folder
    QDateTime backupStarted;
    GtidState from;    // the backup's state: replayed after it
    QStringList files; // the archive's files to replay, in order; none: nothing to replay
    GtidState stop;    // the last transaction to replay in each domain that moves
    qint64 transactions = 0;
    std::optional<BinlogTransaction> last; // the last one replayed
    // A transaction stamped in the target's own second is left out when the target is not a
    // whole second: the server stamps to the second.
    bool targetSecondLeftOut = false;
};

// The plan for target over the good backups in backupFolder (a manifest with a binary-log
// position and GTID state, no failed drill) and the archive; nothing, with the reason in
// refusal, for a target in the future, before the oldest such backup, past the archive's last
// event, a GTID the archive does not hold after the backup, or a gap between the backup and
// the target.
std::optional<ReplayPlan> planReplay(const QString &backupFolder, const QString &archiveFolder,
                                     const ArchiveChain &chain, const ReplayTarget &target,
                                     const QDateTime &now, QString *refusal);

} // namespace sc
