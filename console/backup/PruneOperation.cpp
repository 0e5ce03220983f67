/*
 * Prunes the backup folder: a start check, a survey in the background, then removals in a fixed
 * order. Files the console did not make are only named in the log. Then come manifests and
 * accounts files whose backup is missing, the backups retention drops, expired undo records, and
 * the binary-log archive before the oldest backup still kept. Every file that cannot be removed
 * adds its name to one list, kept. That list decides the result, the failure text and the archive
 * cut-off. A dry run logs each removal it would make and removes nothing.
 */
#include "backup/PruneOperation.h"

#include "backup/DrillOperation.h"
#include "backup/binlog/ArchivePrune.h"
#include "backup/folder/BackupFiles.h"
#include "backup/folder/RetentionPolicy.h"
#include "backup/folder/StoredBackups.h"
#include "core/Background.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "core/UndoFiles.h"

#include <QDir>
#include <QFile>

namespace sc {

namespace {

// The undo records older than undo/keep_days go with the backups; those that cannot be
// removed are added to kept.
void pruneUndoRecords(const Settings &settings, bool dryRun, const QDateTime &now,
                      QStringList &kept) {
    // Each expired record is handled apart: a failure is logged and listed, and the loop goes on
    // with the next one.
    const QString folder = UndoFiles::folderOf(settings.backupFolder);
    const QString why =
        QStringLiteral("older than %1 days (undo/keep_days)").arg(settings.undo.keepDays);
    for (const QString &id : UndoFiles::expired(folder, settings.undo.keepDays, now)) {
        QString error;
        if (dryRun) {
            Log::write(QStringLiteral("prune: would remove the undo record %1: %2").arg(id, why));
        } else if (UndoFiles::remove(folder, id, &error)) {
            Log::write(QStringLiteral("prune: removed the undo record %1: %2").arg(id, why));
        } else {
            Log::write(QStringLiteral("prune: %1").arg(error));
            kept.append(UndoFiles::recordName(id));
        }
    }
}

// The binary-log file of the oldest backup still there after the plan (those it could not
// remove included); empty when none records one.
QString oldestKeptLog(const QList<StoredBackup> &backups, const QList<RetentionDecision> &plan,
                      const QStringList &notRemoved) {
    // A backup counts as gone only when the plan removes it and its removal did not fail. In a dry
    // run nothing fails, so the archive cut-off is reckoned as if the plan had been carried out.
    QStringList removed;
    for (const RetentionDecision &d : plan)
        if (d.remove && !notRemoved.contains(d.name))
            removed.append(d.name);
    QString file;
    QDateTime oldest;
    // Backups without a manifest or without a binary-log file take no part. Example: kept backups
    // started first with file X and later with file Y give X. If only the later one is left, they
    // give Y.
    for (const StoredBackup &b : backups) {
        if (!b.manifest || !b.manifest->binaryLog || b.manifest->binaryLog->file.isEmpty() ||
            removed.contains(b.name))
            continue;
        if (!oldest.isValid() || b.manifest->started < oldest) {
            oldest = b.manifest->started;
            file = b.manifest->binaryLog->file;
        }
    }
    return file;
}

} // namespace

PruneOperation::PruneOperation(const Settings &settings, QObject *parent)
    : QObject(parent), settings_(settings) {}

void PruneOperation::run(bool dryRun) {
    const QString problem =
        BackupFiles::startProblem(settings_, {QStringLiteral("retention"), QStringLiteral("undo")});
    // When the start check names a problem nothing is surveyed or removed, and finished(false)
    // comes before run() returns.
    if (!problem.isEmpty()) {
        Log::write(QStringLiteral("prune: failed: %1").arg(problem));
        failure_ = problem;
        emit finished(false);
        return;
    }
    const QString folder = settings_.backupFolder;
    // The survey reads the folder away from the caller. Everything after it works on the survey's
    // list, so files that appear later are not considered.
    runInBackground<QList<StoredBackup>>(
        this, [folder] { return surveyBackups(folder); },
        [this, folder, dryRun](const QList<StoredBackup> &backups) {
            if (const QStringList foreign = foreignFiles(folder, backups); !foreign.isEmpty())
                Log::write(QStringLiteral("prune: left alone, not made by the console: %1")
                               .arg(foreign.join(QStringLiteral(", "))));
            // A backup made where the drill follows each backup is good only once its drill
            // passed, as long as drills run.
            const bool drillsRun = DrillOperation::skipReason(settings_).isEmpty();
            // Only backups with a manifest become candidates, so a backup without one is never
            // planned for removal. Example: a backup that awaits its drill counts as good while
            // drills are skipped, and as not yet good while they run.
            QList<RetentionCandidate> candidates;
            for (const StoredBackup &b : backups)
                if (b.manifest)
                    candidates.append({b.name, b.manifest->started,
                                       b.condition == StoredBackup::Condition::Ok &&
                                           !b.manifest->drillFailed() &&
                                           !(drillsRun && b.manifest->awaitsDrill()),
                                       b.pinned});
            const QDir dir(folder);
            QStringList kept;
            for (const QString &orphan : orphanManifests(folder)) {
                // The manifest name built for an empty backup name serves as the common ending of
                // manifests. Any other orphan is taken for an accounts file.
                const QString why =
                    orphan.endsWith(BackupFiles::manifestNameOf({}))
                        ? QStringLiteral("a manifest whose backup is missing")
                        : QStringLiteral("an accounts file whose backup is missing");
                if (dryRun) {
                    Log::write(QStringLiteral("prune: would remove %1: %2").arg(orphan, why));
                } else if (QFile manifest(dir.filePath(orphan)); manifest.remove()) {
                    Log::write(QStringLiteral("prune: removed %1: %2").arg(orphan, why));
                } else {
                    Log::write(QStringLiteral("prune: cannot remove %1: %2")
                                   .arg(orphan, manifest.errorString()));
                    kept.append(orphan);
                }
            }
            // The plan is made from every candidate, including those whose orphans failed to go.
            // Only the entries marked remove are acted on.
            const QList<RetentionDecision> plan = planRetention(candidates, settings_.retention);
            for (const RetentionDecision &d : plan) {
                if (!d.remove)
                    continue;
                if (dryRun) {
                    Log::write(QStringLiteral("prune: would remove %1: %2").arg(d.name, d.reason));
                    continue;
                }
                // The backup first, its manifest last: what is left alone is named after a
                // backup that is gone, never the other way round (a backup without manifest
                // is never removed). Its accounts file goes with it.
                QFile backup(dir.filePath(d.name));
                QFile accounts(dir.filePath(BackupFiles::accountsOf(d.name)));
                QFile manifest(dir.filePath(BackupFiles::manifestNameOf(d.name)));
                const bool withAccounts = accounts.exists();
                // The removals stop at the first failure, so whatever comes after it stays. An
                // accounts file that was never there does not count as a failure.
                if (backup.remove() && (!withAccounts || accounts.remove()) && manifest.remove()) {
                    Log::write(
                        QStringLiteral("prune: removed %1%2 and its manifest: %3")
                            .arg(d.name,
                                 withAccounts ? QStringLiteral(", its accounts file") : QString(),
                                 d.reason));
                } else {
                    // The error shown is that of the first file still present, in the order
                    // backup, accounts file, manifest.
                    const QFile &left =
                        backup.exists() ? backup : (accounts.exists() ? accounts : manifest);
                    Log::write(QStringLiteral("prune: cannot remove %1: %2")
                                   .arg(d.name, left.errorString()));
                    kept.append(d.name);
                }
            }
            // The cut-off time is taken now, after the backups, so records are judged by the
            // moment of their own pruning.
            pruneUndoRecords(settings_, dryRun, QDateTime::currentDateTimeUtc(), kept);
            // The archive is pruned only after the backup removals, because the cut-off depends on
            // which of them failed. Its own failures are added to kept.
            pruneArchive(settings_, oldestKeptLog(backups, plan, kept), dryRun, &kept);
            // The failure text names every file left behind, from all four steps. The run counts
            // as a success only when that list is empty.
            failure_ =
                kept.isEmpty()
                    ? QString()
                    : QStringLiteral("cannot remove %1").arg(kept.join(QStringLiteral(", ")));
            emit finished(kept.isEmpty());
        });
}

} // namespace sc
