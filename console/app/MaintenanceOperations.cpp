#include "app/MaintenanceOperations.h"

#include "core/Reporter.h"

namespace sc {

namespace {
QDateTime localTime() { return QDateTime::currentDateTime(); }
} // namespace

MaintenanceOperations::MaintenanceOperations(const Settings &settings, Reporter *reporter,
                                             QObject *parent)
    : Operations(parent), reporter_(reporter), backup_(settings, localTime),
      repair_(settings, localTime), database_(settings.database) {
    connect(&backup_, &BackupOperation::finished, this,
            [this](bool ok) { emit finished(Operation::Backup, ok); });
    connect(&repair_, &RepairOperation::finished, this,
            [this](bool ok) { emit finished(Operation::Repair, ok); });
    connect(&database_, &DatabaseOperations::finished, this, &Operations::finished);
}

void MaintenanceOperations::setReporter(Reporter *reporter) { reporter_ = reporter; }

void MaintenanceOperations::run(Operation op) {
    Q_ASSERT(reporter_);
    switch (op) {
    case Operation::Backup:
        backup_.run(*reporter_);
        return;
    case Operation::Repair:
        repair_.run(*reporter_);
        return;
    case Operation::StockReset:
    case Operation::CleanUp:
    case Operation::LabRestore:
        database_.run(op, reporter_);
        return;
    }
}

} // namespace sc
