/*
 * Owns the object of each maintenance operation and turns their finished signals into outcome
 * records through conclude; run emits the start record, takes the operation's lock and then calls
 * start. Runs are kept per operation in running_, each entry holding the trigger, a timer and the
 * lock taken, and conclude pops the newest. A successful backup leads to a drill, queued at the
 * front of pendingDrills_, and a drill that follows a backup may prune before its outcome is told.
 * A passed drill, or a backup no drill follows, triggers the off-site copy, and copyOffsite folds
 * the requests that arrive while a copy runs into one more copy. Drills run one at a time through
 * startNextDrill, which every drill end and verify end call again.
 */
#include "app/MaintenanceOperations.h"

#include "backup/offsite/OffsiteRemote.h"
#include "backup/offsite/OffsiteRetention.h"
#include "backup/offsite/OffsiteVerify.h"
#include "core/Log.h"
#include "core/Reporter.h"
#include "core/TimeSource.h"
#include "core/UndoFiles.h"
#include "db/DatabaseSurvey.h"

#include <algorithm>
#include <memory>

namespace sc {

namespace {

// The operations that hold a lock next to the journal (named after them) while they run.
struct LockRule {
    // The operation the lock belongs to, whose name also names the lock file.
    Operation op;
    // Another holder refuses the run. A drill runs all the same: its lock only lets the health
    // check tell a drill under way from one that has no result.
    bool exclusive;
};
// An operation missing from this table takes no lock, and lock() lets it start at once.
constexpr LockRule kLocks[] = {
    {Operation::Backup, true},
    {Operation::Restore, true},
    {Operation::Drill, false},
    {Operation::Undo, true},
    // Two copies at once would upload the same files to the same hidden names.
    {Operation::Offsite, true},
    {Operation::OffsiteFetch, true},
};

} // namespace

// The closures capture settings by reference, so the Settings given must outlive this object.
MaintenanceOperations::MaintenanceOperations(const Settings &settings, Reporter *reporter,
                                             QObject *parent)
    : Operations(parent), settings_(settings), reporter_(reporter),
      backup_(settings, systemNow,
              [&settings](QString *error) { return surveyDatabase(settings.database, error); }),
      repair_(settings, systemNow), prune_(settings), verify_(settings),
      database_(settings.database), drill_(settings, systemNow), pruneAfterDrill_(settings),
      restore_(settings, systemNow,
               [&settings](const QString &database, QString *error) {
                   return tablesIn(settings.database, database, error);
               }),
      pointInTime_(settings, systemNow,
                   [&settings](const QString &database, QString *error) {
                       return tablesIn(settings.database, database, error);
                   }),
      offsite_(settings) {
    database_.setUndoPlace(undoPlaceOf(settings));
    // One RunLock per listed operation, at RunLock::pathFor(journalFile, name), where the name is
    // the operation's name.
    for (const LockRule &rule : kLocks)
        locks_.try_emplace(rule.op, RunLock::pathFor(settings.journalFile, operationName(rule.op)));
    connect(&backup_, &BackupOperation::finished, this, [this](bool ok) {
        // The trigger is read from the newest run entry before conclude removes it; with no entry
        // it falls back to the command line.
        const QList<Running> &runs = running_.value(Operation::Backup);
        const RunRecord::Trigger trigger =
            runs.isEmpty() ? RunRecord::Trigger::CommandLine : runs.last().trigger;
        // A copy starts here only when no drill follows, since a non-empty skip reason means none
        // does; otherwise the copy waits for the drill's verdict in drillEnded.
        const bool copyNow = ok && !backupDrillSkip_.isEmpty() && settings_.offsite.enabled();
        offsiteDue_ = offsiteDue_ || copyNow;
        // The backup's outcome is recorded before its drill is queued, so the journal has the
        // backup before the drill starts.
        conclude(Operation::Backup, ok, backup_.failure());
        if (ok)
            drillAfterBackup(trigger);
        if (copyNow)
            copyOffsite(trigger);
    });
    connect(&drill_, &DrillOperation::finished, this, &MaintenanceOperations::drillEnded);
    connect(&repair_, &RepairOperation::finished, this,
            [this](bool ok) { conclude(Operation::Repair, ok, repair_.failure()); });
    connect(&prune_, &PruneOperation::finished, this,
            [this](bool ok) { conclude(Operation::Prune, ok, prune_.failure()); });
    connect(&verify_, &VerifyOperation::finished, this, [this](bool ok) {
        const RunRecord::Trigger trigger = running_.value(Operation::Verify).isEmpty()
                                               ? RunRecord::Trigger::CommandLine
                                               : running_.value(Operation::Verify).last().trigger;
        // Queued before the outcome is told: whoever waits for the verify waits for them too.
        queueUndrilled(trigger);
        conclude(Operation::Verify, ok, verify_.failure());
        // Started after the verify's outcome, taking the drills queueUndrilled just added.
        startNextDrill();
    });
    connect(&database_, &DatabaseOperations::finished, this,
            [this](Operation op, bool ok) { conclude(op, ok, database_.failure()); });
    connect(&restore_, &RestoreOperation::finished, this,
            [this](bool ok) { conclude(Operation::Restore, ok, restore_.failure()); });
    connect(&pointInTime_, &PointInTimeRestore::finished, this,
            [this](bool ok) { conclude(Operation::Restore, ok, pointInTime_.failure()); });
    connect(&offsite_, &OffsiteCopyOperation::copied, this, &MaintenanceOperations::recordCopy);
    connect(&offsite_, &OffsiteCopyOperation::finished, this, [this](bool ok) {
        conclude(Operation::Offsite, ok, offsite_.failure());
        // Requests made during the copy start exactly one more copy, with the trigger of the
        // latest request.
        if (std::exchange(offsiteAgain_, false))
            copyOffsite(offsiteTrigger_);
    });
    // Each of the three tasks concludes its own operation with that task's failure text.
    for (auto [op, task] : {std::pair{Operation::OffsiteVerify, &offsiteVerify_},
                            {Operation::OffsiteFetch, &offsiteFetch_},
                            {Operation::OffsitePrune, &offsitePrune_}})
        connect(task, &OffsiteTask::finished, this,
                [this, op = op, task = task](bool ok) { conclude(op, ok, task->failure()); });
}

void MaintenanceOperations::setOffsiteRequest(const OffsiteRequest &request) {
    offsiteRequest_ = request;
}

void MaintenanceOperations::copyOffsite(RunRecord::Trigger trigger) {
    // Clears the due flag even when the copy has to wait, because offsiteAgain_ then carries the
    // request.
    offsiteDue_ = false;
    offsiteTrigger_ = trigger;
    if (isRunning(Operation::Offsite)) {
        offsiteAgain_ = true;
        return;
    }
    run(Operation::Offsite, trigger);
}

void MaintenanceOperations::recordCopy(const OffsiteQueue::Copy &copy) {
    // One outcome record per file copied, with no start record of its own; a failed file has size
    // -1.
    RunRecord record;
    record.time = systemNow();
    record.operation = QStringLiteral("offsite-copy");
    record.trigger = offsiteTrigger_;
    record.event = RunRecord::Event::Outcome;
    record.ok = copy.ok;
    record.reason = copy.reason;
    record.file = copy.entry.item.remotePath;
    record.size = copy.ok ? copy.record.storedSize : -1;
    record.retries = copy.retries;
    emit recorded(record);
}

void MaintenanceOperations::startOffsiteTask(Operation op) {
    // Settings and request are copied, so a task already running is not affected by setters called
    // later.
    const Settings settings = settings_;
    const OffsiteRequest request = offsiteRequest_;
    const bool dryRun = pruneDryRun_;
    // A remote that cannot start concludes the operation as failed without running the task.
    if (const QString problem = OffsiteRemote::startProblem(settings); !problem.isEmpty()) {
        Log::write(QStringLiteral("%1: failed: %2").arg(operationName(op), problem));
        conclude(op, false, problem);
        return;
    }
    switch (op) {
    case Operation::OffsiteVerify:
        offsiteVerify_.run([settings, request](QStringList *said) {
            return verifyOffsite(settings, request.identity, said);
        });
        return;
    case Operation::OffsiteFetch:
        offsiteFetch_.run([settings, request](QStringList *said) {
            // Without a folder in the request, the fetch goes to the configured backup folder.
            return fetchOffsite(settings, request.backup, request.identity,
                                request.folder.isEmpty() ? settings.backupFolder : request.folder,
                                said);
        });
        return;
    // Only OffsitePrune reaches this branch, because start sends just the three offsite task
    // operations here.
    default:
        offsitePrune_.run(
            [settings, dryRun](QStringList *said) { return pruneOffsite(settings, dryRun, said); });
        return;
    }
}

void MaintenanceOperations::setReporter(Reporter *reporter) { reporter_ = reporter; }

void MaintenanceOperations::setPruneDryRun(bool dryRun) { pruneDryRun_ = dryRun; }

void MaintenanceOperations::setDrillFile(const QString &file) { drillFile_ = file; }

void MaintenanceOperations::setRestoreRequest(const RestoreOperation::Request &request) {
    restoreRequest_ = request;
}

void MaintenanceOperations::setUndoRequest(const UndoRequest &request) {
    database_.setUndoRequest(request);
}

// With no backup folder the folder stays empty; the server is the socket when one is set,
// otherwise host:port, for example "localhost:3306".
UndoPlace MaintenanceOperations::undoPlaceOf(const Settings &settings) {
    UndoPlace place;
    if (!settings.backupFolder.isEmpty())
        place.folder = UndoFiles::folderOf(settings.backupFolder);
    place.fileMode = settings.backup.fileMode;
    place.required = settings.undo.required;
    const Settings::Database &db = settings.database;
    place.server =
        db.socket.isEmpty() ? QStringLiteral("%1:%2").arg(db.host).arg(db.port) : db.socket;
    return place;
}

void MaintenanceOperations::drillAfterBackup(RunRecord::Trigger trigger) {
    // backupDrillSkip_ was set when the backup started, so the reason logged is the one in force
    // at that time.
    if (!backupDrillSkip_.isEmpty()) {
        Log::write(QStringLiteral("drill: skipped after the backup: %1").arg(backupDrillSkip_));
        return;
    }
    if (drill_.running())
        Log::write(
            QStringLiteral("drill: %1 is drilled after the drill under way").arg(backup_.file()));
    // Prepended so that the new backup is drilled before older undrilled backups already queued; a
    // drill under way keeps going.
    pendingDrills_.prepend({backup_.file(), trigger, true});
    startNextDrill();
}

void MaintenanceOperations::queueUndrilled(RunRecord::Trigger trigger) {
    // A file already queued, or the one being drilled now, is skipped, so each backup is queued at
    // most once; new entries go to the back.
    for (const QString &file : DrillOperation::undrilledBackups(settings_)) {
        const bool queued = std::any_of(pendingDrills_.cbegin(), pendingDrills_.cend(),
                                        [&file](const PendingDrill &p) { return p.file == file; });
        if (queued || (drill_.running() && drill_.file() == file))
            continue;
        Log::write(QStringLiteral("drill: %1 has no drill result; it is drilled").arg(file));
        pendingDrills_.append({file, trigger, false});
    }
}

void MaintenanceOperations::drillUndrilled(RunRecord::Trigger trigger) {
    queueUndrilled(trigger);
    startNextDrill();
}

void MaintenanceOperations::startNextDrill() {
    // Only one drill runs at a time; when one ends, this is called again to take the next entry.
    if (drillBusy() || pendingDrills_.isEmpty())
        return;
    const PendingDrill next = pendingDrills_.takeFirst();
    // start consumes drillFile_, and drillEnded reads and resets drillFollowsBackup_.
    drillFile_ = next.file;
    drillFollowsBackup_ = next.afterBackup;
    run(Operation::Drill, next.trigger);
}

void MaintenanceOperations::drillEnded(bool ok) {
    // The archive's check fails point-in-time recovery, not the drill: an outcome of its own.
    if (const QString archive = drill_.archiveFailure(); !archive.isEmpty()) {
        RunRecord record;
        record.time = systemNow();
        record.operation = QStringLiteral("archive");
        record.trigger = RunRecord::Trigger::Schedule;
        record.event = RunRecord::Event::Outcome;
        record.reason = QStringLiteral("the drill's check of the archive failed: %1").arg(archive);
        record.file = drill_.file();
        emit recorded(record);
    }
    const bool copy = ok && settings_.offsite.enabled();
    // The trigger is captured now, because conclude inside tell removes the run entry it comes
    // from.
    const auto tell = [this, ok, copy,
                       trigger = running_.value(Operation::Drill).isEmpty()
                                     ? RunRecord::Trigger::CommandLine
                                     : running_.value(Operation::Drill).last().trigger] {
        pruningAfterDrill_ = false;
        offsiteDue_ = offsiteDue_ || copy;
        conclude(Operation::Drill, ok, drill_.failure());
        if (copy)
            copyOffsite(trigger);
        startNextDrill();
    };
    // The prune with the drill's verdict runs only when this drill followed a backup and retention
    // is on; exchange resets the flag either way.
    if (!std::exchange(drillFollowsBackup_, false) || !settings_.retention.enabled) {
        tell();
        return;
    }
    pruningAfterDrill_ = true;
    // The connection is shared so the handler can disconnect itself, which makes tell run once for
    // this prune.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection =
        connect(&pruneAfterDrill_, &PruneOperation::finished, this, [connection, tell](bool) {
            QObject::disconnect(*connection);
            tell();
        });
    // Unlike the Prune operation, this prune is never a dry run, whatever setPruneDryRun set.
    pruneAfterDrill_.run(false);
}

void MaintenanceOperations::run(Operation op, RunRecord::Trigger trigger) {
    // A reporter must be set before the first run, because refusals and most operations report
    // through it.
    Q_ASSERT(reporter_);
    RunRecord record;
    record.time = systemNow();
    record.operation = operationName(op);
    record.trigger = trigger;
    record.event = RunRecord::Event::Start;
    if (op == Operation::Restore)
        record.file = restoreRequest_.file;
    // The entry is pushed before locking, so a refused run still gets its start record and a
    // failed outcome with its trigger.
    running_[op].append({trigger, {}, nullptr});
    running_[op].last().elapsed.start();
    emit recorded(record);
    if (const QString refusal = lock(op); !refusal.isEmpty()) {
        reporter_->notice(
            QStringLiteral("The %1 did not start: %2").arg(operationName(op), refusal));
        conclude(op, false, refusal);
        return;
    }
    start(op);
}

void MaintenanceOperations::runUndo(const QString &id, RunRecord::Trigger trigger) {
    setUndoRequest({id});
    run(Operation::Undo, trigger);
}

// Returns an empty refusal when the operation has no lock, when the lock was taken, or when the
// lock is held but not exclusive.
QString MaintenanceOperations::lock(Operation op) {
    const auto rule = std::find_if(std::cbegin(kLocks), std::cend(kLocks),
                                   [op](const LockRule &r) { return r.op == op; });
    if (rule == std::cend(kLocks))
        return {};
    RunLock &lock = locks_.at(op);
    QString holder;
    QString error;
    if (lock.tryLock(&holder, &error)) {
        // Kept in the run entry so conclude releases only a lock this run actually took.
        running_[op].last().lock = &lock;
        return {};
    }
    // A drill goes ahead without the lock when another holder has it.
    if (!rule->exclusive)
        return {};
    return error.isEmpty()
               ? QStringLiteral("another %1 is running: %2").arg(operationName(op), holder)
               : QStringLiteral("cannot take the %1 lock: %2").arg(operationName(op), error);
}

void MaintenanceOperations::start(Operation op) {
    switch (op) {
    case Operation::Backup:
        // An empty skip reason means the drill follows; the backup is told so before it runs.
        backupDrillSkip_ = DrillOperation::skipReason(settings_);
        backup_.setDrillFollows(backupDrillSkip_.isEmpty());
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
        // The file is consumed so the next drill does not reuse it; without one, the backup this
        // console made last is drilled.
        QString file = std::exchange(drillFile_, {});
        if (file.isEmpty())
            file = backup_.file();
        if (file.isEmpty()) {
            const QString reason = QStringLiteral("no backup to drill: this console made none yet");
            Log::write(QStringLiteral("drill: failed: %1").arg(reason));
            conclude(op, false, reason);
            return;
        }
        drill_.run(*reporter_, file);
        return;
    }
    case Operation::Restore:
        if (restoreRequest_.pointInTime())
            pointInTime_.run(restoreRequest_);
        else
            restore_.run(restoreRequest_);
        return;
    case Operation::Offsite:
        offsite_.run();
        return;
    case Operation::OffsiteVerify:
    case Operation::OffsiteFetch:
    case Operation::OffsitePrune:
        startOffsiteTask(op);
        return;
    case Operation::StockReset:
    case Operation::CleanUp:
    case Operation::LabRestore:
    case Operation::Undo:
        // A wrong undo setting would decide whether data may change without a record.
        if (const QStringList problems = settings_.problemsIn({QStringLiteral("undo")});
            !problems.isEmpty()) {
            Log::write(QStringLiteral("%1: failed: %2")
                           .arg(operationName(op), problems.join(QStringLiteral("; "))));
            conclude(op, false, problems.join(QStringLiteral("; ")));
            return;
        }
        database_.run(op, reporter_);
        return;
    }
}

// Pops the newest run entry for its trigger and duration, and unlocks the lock it holds; with no
// entry the record carries no trigger or duration.
void MaintenanceOperations::conclude(Operation op, bool ok, const QString &failure) {
    RunRecord record;
    record.time = systemNow();
    record.operation = operationName(op);
    record.event = RunRecord::Event::Outcome;
    record.ok = ok;
    // A success normally has no reason, but a backup whose accounts file failed gets one below.
    record.reason = ok ? QString() : failure;
    if (QList<Running> &runs = running_[op]; !runs.isEmpty()) {
        const Running run = runs.takeLast();
        record.trigger = run.trigger;
        record.durationMs = run.elapsed.elapsed();
        if (run.lock)
            run.lock->unlock();
    }
    if (op == Operation::Backup)
        record.retries = backup_.retries();
    if (op == Operation::Backup && ok) {
        record.file = backup_.file();
        record.size = backup_.size();
        // The backup stands without its accounts file; the outcome says why it has none.
        if (!backup_.accountsFailure().isEmpty())
            record.reason =
                QStringLiteral("the accounts file failed: %1").arg(backup_.accountsFailure());
    }
    if (op == Operation::Drill)
        record.file = drill_.file();
    if (op == Operation::Restore)
        record.file = restoreRequest_.pointInTime() ? pointInTime_.file() : restore_.file();
    // Recorded before finished, so the journal has the outcome before runOnce and the drill queue
    // react to it.
    emit recorded(record);
    emit finished(op, ok);
}

} // namespace sc
