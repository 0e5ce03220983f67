#pragma once

#include "backup/BackupOperation.h"
#include "backup/DrillOperation.h"
#include "backup/PruneOperation.h"
#include "backup/RepairOperation.h"
#include "backup/RestoreOperation.h"
#include "backup/VerifyOperation.h"
#include "backup/binlog/PointInTimeRestore.h"
#include "backup/offsite/OffsiteCopyOperation.h"
#include "backup/offsite/OffsiteTask.h"
#include "core/Operation.h"
#include "core/RunLock.h"
#include "core/Settings.h"
#include "db/DatabaseOperations.h"

#include <QElapsedTimer>
#include <QHash>
#include <map>
#include <optional>

namespace sc {

class Reporter;

// The console's operations, as the schedule, the buttons and the command line run them. Every
// run of every operation goes through run(): its start is given as a record (recorded()), the
// lock it needs is taken (kLocks in the .cpp: no two backups or two restores of any console or
// --run at once), and its outcome is given as a record and told (finished()) by conclude().
// The chain after a backup is in ConsoleRun's comment.
class MaintenanceOperations : public Operations {
    Q_OBJECT
public:
    // The reporter may be given later (the window that reports is built after its operations).
    explicit MaintenanceOperations(const Settings &settings, Reporter *reporter = nullptr,
                                   QObject *parent = nullptr);
    void setReporter(Reporter *reporter);
    Reporter *reporter() const { return reporter_; }
    // A prune then only says what it would remove.
    void setPruneDryRun(bool dryRun);
    // The backup file the next run of Operation::Drill drills; without one, the backup made
    // last by this console.
    void setDrillFile(const QString &file);
    // What the next run of Operation::Restore restores.
    void setRestoreRequest(const RestoreOperation::Request &request);
    // What the next run of Operation::Undo undoes.
    void setUndoRequest(const UndoRequest &request);
    // Where the console keeps its undo records (see UndoPlace).
    static UndoPlace undoPlaceOf(const Settings &settings);
    // What the next runs of offsite-verify and offsite-fetch need: the private key (never a
    // setting), and for a fetch the backup and the folder it goes to.
    struct OffsiteRequest {
        QString identity;
        QString backup;
        QString folder; // empty: the backup folder
    };
    void setOffsiteRequest(const OffsiteRequest &request);
    // Whether an off-site copy runs or is about to (after a drill that passed).
    bool offsitePending() const { return offsiteDue_ || offsite_.running(); }
    // For its progress, which only the command line shows.
    const RestoreOperation &restoreOperation() const { return restore_; }

    void run(Operation op, RunRecord::Trigger trigger) override;
    void runUndo(const QString &id, RunRecord::Trigger trigger) override;
    // Whether a run of op has started and not yet ended.
    bool isRunning(Operation op) const { return !running_.value(op).isEmpty(); }
    // Whether a drill runs (with the prune after it) or waits to run.
    bool drillsPending() const { return drillBusy() || !pendingDrills_.isEmpty(); }
    // Drills, one after another with trigger, the backups whose drill is due and has no
    // result (a console killed during their drill, a drill that failed before it recorded a
    // result); nothing when drills do not run. At the start of the window and --headless, and
    // after each verify.
    void drillUndrilled(RunRecord::Trigger trigger);

private:
    struct Running {
        RunRecord::Trigger trigger;
        QElapsedTimer elapsed;
        RunLock *lock; // taken for this run, released at its outcome; null: none
    };
    struct PendingDrill {
        QString file;
        RunRecord::Trigger trigger;
        bool afterBackup; // the prune waits for its verdict
    };
    // Takes op's lock, if it has one, for the run that starts; why the run may not start.
    QString lock(Operation op);
    void start(Operation op);
    // Records the outcome of op's latest run, then tells it.
    void conclude(Operation op, bool ok, const QString &failure);
    // After each successful backup (unless verify/drill says not to), one drill at a time,
    // with the backup's trigger: a backup that ends while a drill runs is drilled next.
    void drillAfterBackup(RunRecord::Trigger trigger);
    // Adds the backups whose drill is due and has no result to the drills waiting.
    void queueUndrilled(RunRecord::Trigger trigger);
    bool drillBusy() const { return drill_.running() || pruningAfterDrill_; }
    // Starts the drill waiting first, if any and none runs.
    void startNextDrill();
    // After a drill: the prune that waited for its verdict, when it followed a backup, then
    // its outcome, then the next drill; after one that passed, the off-site copy.
    void drillEnded(bool ok);
    // The off-site copy of what is not yet copied, when copies are on: now, or after the run
    // under way.
    void copyOffsite(RunRecord::Trigger trigger);
    // Each copy as an outcome record of its own ("offsite-copy"), for the journal, the health
    // check and the monitoring.
    void recordCopy(const OffsiteQueue::Copy &copy);
    void startOffsiteTask(Operation op);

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
    bool drillFollowsBackup_ = false; // of the drill that runs
    bool pruningAfterDrill_ = false;
    QString backupDrillSkip_; // why no drill follows the backup that runs
    QList<PendingDrill> pendingDrills_;
    // The prune after a backup's drill: not a run of its own, as the one after a backup that
    // no drill follows.
    PruneOperation pruneAfterDrill_;
    RestoreOperation restore_;
    PointInTimeRestore pointInTime_;
    RestoreOperation::Request restoreRequest_;
    OffsiteCopyOperation offsite_;
    bool offsiteDue_ = false;   // a copy starts after the outcome being told
    bool offsiteAgain_ = false; // a copy follows the one under way
    RunRecord::Trigger offsiteTrigger_ = RunRecord::Trigger::Schedule;
    OffsiteTask offsiteVerify_{QStringLiteral("offsite-verify")};
    OffsiteTask offsiteFetch_{QStringLiteral("offsite-fetch")};
    OffsiteTask offsitePrune_{QStringLiteral("offsite-prune")};
    OffsiteRequest offsiteRequest_;
    std::map<Operation, RunLock> locks_; // of the operations in kLocks
    // Runs not yet concluded, latest last: a run refused at once concludes before the one
    // it was refused for.
    QHash<Operation, QList<Running>> running_;
};

} // namespace sc
