/*
 * Decides which backups the remote keeps and removes the rest. planOffsiteRetention turns the
 * remote's records into retention candidates and runs the shared retention policy over them, then
 * overrides it so the newest whole backup stays. pruneOffsite reads the records, logs one line per
 * decision, gathers the records and objects of each removed backup through addOffsiteRemovals, and
 * deletes records before objects unless it is a dry run.
 */
#include "backup/offsite/OffsiteRetention.h"

#include "backup/folder/BackupFiles.h"
#include "backup/offsite/OffsiteRemote.h"
#include "core/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace sc {

QList<RetentionDecision> planOffsiteRetention(const Settings &settings,
                                              const QList<OffsiteRecord> &records) {
    // A linear search over all records, so building the candidates is quadratic in the number of
    // records.
    const auto has = [&records](const QString &path) {
        return std::any_of(records.cbegin(), records.cend(),
                           [&path](const OffsiteRecord &r) { return r.path == path; });
    };
    QList<RetentionCandidate> candidates;
    for (const OffsiteRecord &r : records) {
        // Only top-level backup names count; anything under a folder, such as the "binlog/"
        // archive files, is never a candidate.
        if (!BackupFiles::isBackup(r.path) || r.path.contains(QLatin1Char('/')))
            continue;
        // A backup counts as whole only with a valid backup time and a record for its manifest; a
        // backup record alone is not whole.
        const bool whole = r.backupTime.isValid() && has(BackupFiles::manifestNameOf(r.path));
        // The pin is looked for in the local backup folder, so a pin beside a local backup also
        // protects its remote copy.
        const bool pinned =
            QFileInfo::exists(QDir(settings.backupFolder).filePath(BackupFiles::pinOf(r.path)));
        candidates.append({r.path, r.backupTime, whole, pinned});
    }
    QList<RetentionDecision> decisions = planRetention(candidates, settings.offsite.retention);
    // Newest first: the first whole one stays.
    for (RetentionDecision &d : decisions) {
        // Looks up the decision's candidate by name to learn whether that backup is whole.
        const auto c = std::find_if(candidates.cbegin(), candidates.cend(),
                                    [&d](const RetentionCandidate &c) { return c.name == d.name; });
        if (!c->good)
            continue;
        if (d.remove) {
            d.remove = false;
            d.reason = QStringLiteral("the newest whole copy on the remote");
        }
        // Stops at the first whole backup, whether or not the policy removed it, so at most one
        // decision is overridden.
        break;
    }
    return decisions;
}

void addOffsiteRemovals(const QList<OffsiteRecord> &records, const QString &backup,
                        OffsiteRemovals &removals) {
    // Only those of the three files that have a record add anything; a backup without an accounts
    // file adds two pairs.
    const QStringList files = {backup, BackupFiles::accountsOf(backup),
                               BackupFiles::manifestNameOf(backup)};
    for (const OffsiteRecord &r : records)
        if (files.contains(r.path)) {
            removals.records.append(OffsiteRecord::recordPathOf(r.path));
            removals.objects.append(r.objectPath());
        }
}

QString pruneOffsite(const Settings &settings, bool dryRun, QStringList *said) {
    // One deadline covers the whole prune: reading the records and both removals share
    // offsite/timeout.
    const QDeadlineTimer deadline(qint64(settings.offsite.timeoutSeconds) * 1000);
    QStringList problems;
    QString error;
    const std::optional<QList<OffsiteRecord>> records =
        OffsiteRemote::records(settings, deadline, &problems, &error);
    if (!records)
        return error;
    *said += problems;
    OffsiteRemovals removals;
    for (const RetentionDecision &d : planOffsiteRetention(settings, *records)) {
        // Each line reads, for example, "removes NAME on the remote: REASON".
        said->append(QStringLiteral("%1 %2 on the remote: %3")
                         .arg(d.remove ? (dryRun ? QStringLiteral("would remove")
                                                 : QStringLiteral("removes"))
                                       : QStringLiteral("keeps"),
                              d.name, d.reason));
        if (d.remove)
            addOffsiteRemovals(*records, d.name, removals);
    }
    if (dryRun)
        return {};
    // The records first: an object without its record is not a copy, so an interrupted
    // removal leaves nothing that counts.
    if (const QString failure = OffsiteRemote::remove(settings, removals.records, deadline);
        !failure.isEmpty())
        return failure;
    // Reached only when every record was removed, so no object loses its record while its record
    // still counts.
    return OffsiteRemote::remove(settings, removals.objects, deadline);
}

} // namespace sc
