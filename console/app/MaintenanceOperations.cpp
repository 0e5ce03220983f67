#include "app/MaintenanceOperations.h"

#include "core/Log.h"
#include "core/Reporter.h"
#include "db/DatabaseSurvey.h"

namespace sc {

namespace {
QDateTime localTime() { return QDateTime::currentDateTime(); }
} // namespace

MaintenanceOperations::MaintenanceOperations(const Settings &settings, Reporter *reporter,
                                             QObject *parent)
    : Operations(parent), settings_(settings), reporter_(reporter),
      backup_(settings, localTime,
              [&settings](QString *error) { return surveyDatabase(settings.database, error); }),
      repair_(settings, localTime), prune_(settings), verify_(settings),
      database_(settings.database), drill_(settings, localTime) {
    connect(&backup_, &BackupOperation::finished, this, [this](bool ok) {
        emit finished(Operation::Backup, ok);
        if (ok)
            drillAfterBackup();
    });
    connect(&drill_, &DrillOperation::finished, this, [this](bool ok) {
        emit finished(Operation::Drill, ok);
        if (!pendingDrill_.isEmpty())
            startDrill(std::exchange(pendingDrill_, {}));
    });
    connect(&repair_, &RepairOperation::finished, this,
            [this](bool ok) { emit finished(Operation::Repair, ok); });
    connect(&prune_, &PruneOperation::finished, this,
            [this](bool ok) { emit finished(Operation::Prune, ok); });
    connect(&verify_, &VerifyOperation::finished, this,
            [this](bool ok) { emit finished(Operation::Verify, ok); });
    connect(&database_, &DatabaseOperations::finished, this, &Operations::finished);
}

void MaintenanceOperations::setReporter(Reporter *reporter) { reporter_ = reporter; }

void MaintenanceOperations::setPruneDryRun(bool dryRun) { pruneDryRun_ = dryRun; }

void MaintenanceOperations::setDrillFile(const QString &file) { drillFile_ = file; }

void MaintenanceOperations::drillAfterBackup() {
    if (const QString skip = DrillOperation::skipReason(settings_); !skip.isEmpty()) {
        Log::write(QStringLiteral("drill: skipped after the backup: %1").arg(skip));
        return;
    }
    startDrill(backup_.lastBackup());
}

void MaintenanceOperations::startDrill(const QString &file) {
    if (drill_.running()) {
        Log::write(QStringLiteral("drill: %1 is drilled after the drill under way").arg(file));
        pendingDrill_ = file;
        return;
    }
    drill_.run(*reporter_, file);
}

void MaintenanceOperations::run(Operation op) {
    Q_ASSERT(reporter_);
    switch (op) {
    case Operation::Backup:
        backup_.run(*reporter_);
        return;
    case Operation::Repair:
        repair_.run(*reporter_);
        return;
    case Operation::Prune:
        prune_.run(pruneDryRun_);
        return;
    case Operation::Verify:
        verify_.run(*reporter_);
        return;
    case Operation::Drill: {
        const QString file = drillFile_.isEmpty() ? backup_.lastBackup() : drillFile_;
        if (file.isEmpty()) {
            Log::write(QStringLiteral("drill: failed: no backup to drill: this console made none "
                                      "yet"));
            emit finished(Operation::Drill, false);
            return;
        }
        startDrill(file);
        return;
    }
    case Operation::StockReset:
    case Operation::CleanUp:
    case Operation::LabRestore:
        database_.run(op, reporter_);
        return;
    }
}

} // namespace sc
