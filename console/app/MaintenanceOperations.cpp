#include "app/MaintenanceOperations.h"

#include "core/Reporter.h"
#include "db/DatabaseSurvey.h"

namespace sc {

namespace {
QDateTime localTime() { return QDateTime::currentDateTime(); }
} // namespace

MaintenanceOperations::MaintenanceOperations(const Settings &settings, Reporter *reporter,
                                             QObject *parent)
    : Operations(parent), reporter_(reporter),
      backup_(settings, localTime,
              [&settings](QString *error) { return surveyDatabase(settings.database, error); }),
      repair_(settings, localTime), prune_(settings), verify_(settings),
      database_(settings.database) {
    connect(&backup_, &BackupOperation::finished, this,
            [this](bool ok) { emit finished(Operation::Backup, ok); });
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
    case Operation::StockReset:
    case Operation::CleanUp:
    case Operation::LabRestore:
        database_.run(op, reporter_);
        return;
    }
}

} // namespace sc
