#include "MaintenanceOperations.h"

#include "Log.h"
#include "Reporter.h"

namespace sc {

MaintenanceOperations::MaintenanceOperations(const Settings &settings, Reporter *reporter,
                                             QObject *parent)
    : Operations(parent), settings_(settings), reporter_(reporter) {}

void MaintenanceOperations::setReporter(Reporter *reporter) { reporter_ = reporter; }

void MaintenanceOperations::run(Operation op) {
    // TODO: the operations themselves; until they exist each run is reported as failed.
    Log::write(QStringLiteral("%1: not available in this build").arg(operationName(op)));
    emit finished(op, false);
}

} // namespace sc
