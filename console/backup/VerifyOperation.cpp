/*
 * Checks the backup folder in three steps: a start check on the calling thread, then a background
 * survey of the stored backups together with a re-read of the binary-log archive, then a verdict
 * back on this object. Each path ends in a finished() signal: fail() stores the reason in failure_
 * and notifies the reporter, while success clears failure_ first. The reporter is captured by
 * reference into the result callback, so it has to stay alive until finished() arrives.
 */
#include "backup/VerifyOperation.h"

#include "backup/binlog/ArchiveChain.h"
#include "backup/binlog/ArchiveStatus.h"
#include "backup/binlog/BinlogArchiver.h"
#include "backup/folder/BackupFiles.h"
#include "backup/folder/StoredBackups.h"
#include "core/Background.h"
#include "core/Log.h"
#include "core/Reporter.h"
#include "core/Settings.h"

namespace sc {

namespace {

// The archived binary-log files that are missing or not as the index lists them (their
// SHA-256 read again), each logged; none without an archive.
QStringList archiveDamage(const Settings &settings) {
    if (!archiveKept(settings))
        return {};
    QString error;
    // Passing true makes the chain hash every listed file again, not just compare sizes.
    const std::optional<ArchiveChain> chain =
        ArchiveChain::read(BinlogArchiver::folderOf(settings), true, &error);
    if (!chain) {
        Log::write(QStringLiteral("verify: %1").arg(error));
        // An index that cannot be read counts as damage in itself, and its reason becomes the only
        // entry.
        return {error};
    }
    QStringList damaged;
    for (const ArchiveChain::Break &gap : chain->breaks()) {
        Log::write(QStringLiteral("verify: %1").arg(gap.reason));
        // Every break is logged, but only breaks about a file itself (before false) are returned.
        // A break marking transactions missing ahead of a file is logged without failing the
        // check.
        if (!gap.before)
            damaged.append(gap.reason);
    }
    return damaged;
}

} // namespace

VerifyOperation::VerifyOperation(const Settings &settings, QObject *parent)
    : QObject(parent), settings_(settings) {}

void VerifyOperation::fail(Reporter &reporter, const QString &reason) {
    failure_ = reason;
    Log::write(QStringLiteral("verify: failed: %1").arg(reason));
    reporter.notice(QStringLiteral("The check of the backups failed: %1").arg(reason));
    emit finished(false);
}

void VerifyOperation::run(Reporter &reporter) {
    const QString folder = settings_.backupFolder;
    // The start check runs before any background work. Its empty text means the folder can be
    // checked.
    if (const QString problem = BackupFiles::startProblem(settings_, {}); !problem.isEmpty()) {
        fail(reporter, problem);
        return;
    }
    Log::write(QStringLiteral("verify: started on %1").arg(folder));
    using Survey = std::pair<QList<StoredBackup>, QStringList>;
    // The survey and the archive hashing both read whole files, so they run off the calling
    // thread. The second lambda receives the pair afterwards.
    runInBackground<Survey>(
        this, [this, folder] { return Survey(surveyBackups(folder), archiveDamage(settings_)); },
        [this, &reporter, folder](const Survey &survey) {
            const QList<StoredBackup> &backups = survey.first;
            QStringList bad;
            for (const StoredBackup &b : backups) {
                const QString state = b.conditionText();
                // Ok backups are only logged. Any other condition is logged with its detail and
                // also listed by name for the notice.
                if (b.condition == StoredBackup::Condition::Ok) {
                    Log::write(QStringLiteral("verify: %1: %2").arg(b.name, state));
                    continue;
                }
                Log::write(QStringLiteral("verify: %1: %2 (%3)").arg(b.name, state, b.detail));
                bad.append(QStringLiteral("%1 %2").arg(b.name, state));
            }
            QStringList problems;
            // Example: with backups a, b and c and only b not ok, this reads "1 of 3 backups in
            // <folder> are not as written: b" followed by b's condition text.
            if (!bad.isEmpty())
                problems.append(QStringLiteral("%1 of %2 backups in %3 are not as written: %4")
                                    .arg(bad.size())
                                    .arg(backups.size())
                                    .arg(folder, bad.join(QStringLiteral(", "))));
            if (!survey.second.isEmpty())
                problems.append(QStringLiteral("the binary-log archive is damaged: %1")
                                    .arg(survey.second.join(QStringLiteral("; "))));
            // Backup problems and archive problems join into one reason, so a single fail()
            // reports both.
            if (!problems.isEmpty()) {
                fail(reporter, problems.join(QStringLiteral("; ")));
                return;
            }
            Log::write(QStringLiteral("verify: all %1 backups in %2 are as written")
                           .arg(backups.size())
                           .arg(folder));
            // Cleared so that failure() reads empty after a success that follows a failed run.
            failure_.clear();
            emit finished(true);
        });
}

} // namespace sc
