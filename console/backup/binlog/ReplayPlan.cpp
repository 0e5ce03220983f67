/*
 * Builds a replay plan. It picks the newest backup whose manifest gives a binary-log position and
 * GTID state from before the target, and checks that the archive runs without a gap after it. It
 * then scans the archived files from the backup's own file on, counting the transactions after the
 * backup's state until the first that reaches the target. Every nothing returned comes with its
 * reason in refusal.
 */
#include "backup/binlog/ReplayPlan.h"

#include "backup/folder/BackupFiles.h"
#include "backup/folder/StoredBackups.h"
#include "core/PointInTime.h"

#include <QDir>

namespace sc {

namespace {

struct Candidate {
    QString name;
    Manifest manifest;
    GtidState state;
};

// The newest good backup from before the target.
std::optional<Candidate> newestBefore(const QString &folder, const ReplayTarget &target) {
    QStringList backups = BackupFiles::backupsIn(folder);
    // Walked from the last name backwards; the first backup that passes every check is taken.
    for (auto it = backups.crbegin(); it != backups.crend(); ++it) {
        QString problem;
        const std::optional<Manifest> manifest = manifestOf(folder, *it, &problem);
        // A backup that cannot be read, failed its drill or has no binary-log file is skipped, not
        // refused.
        if (!manifest || manifest->drillFailed() || !manifest->binaryLog ||
            manifest->binaryLog->file.isEmpty())
            continue;
        const std::optional<GtidState> state = GtidState::parse(manifest->binaryLog->gtid);
        if (!state)
            continue;
        // For a GTID target a backup is before it while its state has not reached that GTID in its
        // domain; for a time target, when it started strictly before the target.
        const bool before =
            target.gtid ? state->precedes(*target.gtid) : manifest->started < target.time;
        if (before)
            return Candidate{*it, *manifest, *state};
    }
    return std::nullopt;
}

// Whether the transaction is the target or after it.
bool reaches(const BinlogTransaction &transaction, const ReplayTarget &target) {
    if (target.gtid)
        return transaction.gtid == *target.gtid;
    // Stamped to the second: one stamped in the target's second may be at or after it.
    return transaction.time >= target.time.toSecsSinceEpoch();
}

} // namespace

QString ReplayTarget::text() const {
    return gtid ? QStringLiteral("the transaction %1").arg(gtid->text()) : pointInTimeText(time);
}

std::optional<ReplayPlan> planReplay(const QString &backupFolder, const QString &archiveFolder,
                                     const ArchiveChain &chain, const ReplayTarget &target,
                                     const QDateTime &now, QString *refusal) {
    // Only a time target is checked against now; a GTID target never is.
    if (!target.gtid && target.time > now) {
        *refusal = QStringLiteral("%1 is in the future").arg(target.text());
        return std::nullopt;
    }
    const std::optional<Candidate> backup = newestBefore(backupFolder, target);
    if (!backup) {
        *refusal = QStringLiteral("%1 is before the oldest good backup with a binary-log "
                                  "position")
                       .arg(target.text());
        return std::nullopt;
    }
    // A non-empty text from gapAfter means the archive does not continue unbroken from the
    // backup's binary-log position.
    if (const QString gap = chain.gapAfter(*backup->manifest.binaryLog); !gap.isEmpty()) {
        *refusal = QStringLiteral("the archive does not lead from the backup %1 to %2: %3")
                       .arg(backup->name, target.text(), gap);
        return std::nullopt;
    }
    ReplayPlan plan;
    plan.backup = backup->name;
    plan.backupStarted = backup->manifest.started;
    plan.from = backup->state;
    // A target of 12:00:00.500 stops at the first transaction stamped 12:00:00, so those from its
    // first half second are left out too; at 12:00:00.000 nothing before the target is lost.
    plan.targetSecondLeftOut = !target.gtid && target.time.time().msec() != 0;
    const QStringList names = chain.fileNames();
    for (qsizetype i = names.indexOf(backup->manifest.binaryLog->file); i < names.size(); ++i) {
        const std::optional<BinlogSummary> summary =
            scanBinlogFile(QDir(archiveFolder).filePath(names[i]), refusal);
        if (!summary)
            return std::nullopt;
        for (const BinlogTransaction &transaction : summary->transactions) {
            // Transactions at or before the backup's state are already in the backup and are
            // skipped, even inside the backup's own file.
            if (!plan.from.precedes(transaction.gtid))
                continue;
            // The first transaction that reaches the target ends the plan without it; every one
            // before it is in.
            if (reaches(transaction, target))
                return plan;
            // A file is listed once, and only when it holds at least one transaction to replay.
            if (plan.files.isEmpty() || plan.files.last() != names[i])
                plan.files.append(names[i]);
            plan.stop.advance(transaction.gtid);
            ++plan.transactions;
            plan.last = transaction;
        }
    }
    const QDateTime end = chain.lastEvent();
    // Every file was scanned without reaching the target: a GTID target is refused, while a time
    // target is accepted unless it lies past the archive's last event, compared to the second.
    if (target.gtid)
        *refusal = QStringLiteral("the archive holds no transaction %1 after the backup %2 (it "
                                  "ends at %3)")
                       .arg(target.gtid->text(), backup->name, chain.end().text());
    else if (!end.isValid() || target.time.toSecsSinceEpoch() > end.toSecsSinceEpoch())
        *refusal = QStringLiteral("%1 is past the archive's end (its last event is of %2)")
                       .arg(target.text(), end.isValid() ? pointInTimeText(end.toLocalTime())
                                                         : QStringLiteral("nothing"));
    else
        return plan;
    return std::nullopt;
}

} // namespace sc
