#pragma once

#include "backup/BackupOperation.h"
#include "backup/DrillOperation.h"
#include "backup/PruneOperation.h"
#include "backup/RepairOperation.h"
#include "backup/VerifyOperation.h"
#include "core/Operation.h"
#include "core/Settings.h"
#include "db/DatabaseOperations.h"

namespace sc {

class Reporter;

// The console's operations, as the schedule, the buttons and the command line run them.
class MaintenanceOperations : public Operations {
    Q_OBJECT
public:
    // The reporter may be given later (the window that reports is built after its operations).
    explicit MaintenanceOperations(const Settings &settings, Reporter *reporter = nullptr,
                                   QObject *parent = nullptr);
    void setReporter(Reporter *reporter);
    // A prune then only says what it would remove.
    void setPruneDryRun(bool dryRun);
    // The backup file the next run of Operation::Drill drills; without one, the backup made
    // last by this console.
    void setDrillFile(const QString &file);

    void run(Operation op) override;

private:
    // After each successful backup (unless verify/drill says not to), one drill at a time: a
    // backup that ends while a drill runs is drilled after it.
    void drillAfterBackup();
    void startDrill(const QString &file);

    const Settings &settings_;
    Reporter *reporter_;
    BackupOperation backup_;
    RepairOperation repair_;
    PruneOperation prune_;
    VerifyOperation verify_;
    bool pruneDryRun_ = false;
    DatabaseOperations database_;
    DrillOperation drill_;
    QString drillFile_;
    QString pendingDrill_;
};

} // namespace sc
