#pragma once

#include "backup/BackupOperation.h"
#include "backup/DrillOperation.h"
#include "backup/PruneOperation.h"
#include "backup/RepairOperation.h"
#include "backup/VerifyOperation.h"
#include "core/Operation.h"
#include "core/RunLock.h"
#include "core/Settings.h"
#include "db/DatabaseOperations.h"

#include <QElapsedTimer>
#include <QHash>
#include <optional>

namespace sc {

class Reporter;

// The console's operations, as the schedule, the buttons and the command line run them. Each
// start and each outcome is also given as a record (recorded()); a backup holds the backup
// lock next to the journal for its duration, so that no two backups of any console or --run
// run at once.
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

    void run(Operation op, RunRecord::Trigger trigger) override;
    // Whether a run of op has started and not yet ended.
    bool isRunning(Operation op) const { return !running_.value(op).isEmpty(); }

private:
    struct Running {
        RunRecord::Trigger trigger;
        QElapsedTimer elapsed;
    };
    struct PendingDrill {
        QString file;
        RunRecord::Trigger trigger;
    };
    void start(Operation op);
    // Records the outcome of op's latest run, then tells it.
    void conclude(Operation op, bool ok, const QString &failure);
    // After each successful backup (unless verify/drill says not to), one drill at a time,
    // with the backup's trigger: a backup that ends while a drill runs is drilled after it.
    void drillAfterBackup(RunRecord::Trigger trigger);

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
    std::optional<PendingDrill> pendingDrill_;
    RunLock backupLock_;
    // Runs not yet concluded, latest last: a run refused at once concludes before the one
    // it was refused for.
    QHash<Operation, QList<Running>> running_;
};

} // namespace sc
