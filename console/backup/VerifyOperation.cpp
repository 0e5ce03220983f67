#include "backup/VerifyOperation.h"

#include "backup/folder/BackupFiles.h"
#include "backup/folder/StoredBackups.h"
#include "core/Background.h"
#include "core/Log.h"
#include "core/Reporter.h"
#include "core/Settings.h"

namespace sc {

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
    if (const QString problem = BackupFiles::startProblem(settings_, {}); !problem.isEmpty()) {
        fail(reporter, problem);
        return;
    }
    Log::write(QStringLiteral("verify: started on %1").arg(folder));
    runInBackground<QList<StoredBackup>>(
        this, [folder] { return surveyBackups(folder); },
        [this, &reporter, folder](const QList<StoredBackup> &backups) {
            QStringList bad;
            for (const StoredBackup &b : backups) {
                const QString state = b.conditionText();
                if (b.condition == StoredBackup::Condition::Ok) {
                    Log::write(QStringLiteral("verify: %1: %2").arg(b.name, state));
                    continue;
                }
                Log::write(QStringLiteral("verify: %1: %2 (%3)").arg(b.name, state, b.detail));
                bad.append(QStringLiteral("%1 %2").arg(b.name, state));
            }
            if (!bad.isEmpty()) {
                fail(reporter, QStringLiteral("%1 of %2 backups in %3 are not as written: %4")
                                   .arg(bad.size())
                                   .arg(backups.size())
                                   .arg(folder, bad.join(QStringLiteral(", "))));
                return;
            }
            Log::write(QStringLiteral("verify: all %1 backups in %2 are as written")
                           .arg(backups.size())
                           .arg(folder));
            failure_.clear();
            emit finished(true);
        });
}

} // namespace sc
