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
      database_(settings.database), drill_(settings, localTime),
      backupLock_(RunLock::pathFor(settings.journalFile, QStringLiteral("backup"))) {
    connect(&backup_, &BackupOperation::finished, this, [this](bool ok) {
        backupLock_.unlock();
        const QList<Running> &runs = running_.value(Operation::Backup);
        const RunRecord::Trigger trigger =
            runs.isEmpty() ? RunRecord::Trigger::CommandLine : runs.last().trigger;
        conclude(Operation::Backup, ok, backup_.failure());
        if (ok)
            drillAfterBackup(trigger);
    });
    connect(&drill_, &DrillOperation::finished, this, [this](bool ok) {
        conclude(Operation::Drill, ok, drill_.failure());
        if (pendingDrill_) {
            drillFile_ = pendingDrill_->file;
            run(Operation::Drill, std::exchange(pendingDrill_, std::nullopt)->trigger);
        }
    });
    connect(&repair_, &RepairOperation::finished, this,
            [this](bool ok) { conclude(Operation::Repair, ok, repair_.failure()); });
    connect(&prune_, &PruneOperation::finished, this,
            [this](bool ok) { conclude(Operation::Prune, ok, prune_.failure()); });
    connect(&verify_, &VerifyOperation::finished, this,
            [this](bool ok) { conclude(Operation::Verify, ok, verify_.failure()); });
    connect(&database_, &DatabaseOperations::finished, this,
            [this](Operation op, bool ok) { conclude(op, ok, database_.failure()); });
}

void MaintenanceOperations::setReporter(Reporter *reporter) { reporter_ = reporter; }

void MaintenanceOperations::setPruneDryRun(bool dryRun) { pruneDryRun_ = dryRun; }

void MaintenanceOperations::setDrillFile(const QString &file) { drillFile_ = file; }

void MaintenanceOperations::drillAfterBackup(RunRecord::Trigger trigger) {
    if (const QString skip = DrillOperation::skipReason(settings_); !skip.isEmpty()) {
        Log::write(QStringLiteral("drill: skipped after the backup: %1").arg(skip));
        return;
    }
    if (drill_.running()) {
        Log::write(
            QStringLiteral("drill: %1 is drilled after the drill under way").arg(backup_.file()));
        pendingDrill_ = PendingDrill{backup_.file(), trigger};
        return;
    }
    drillFile_ = backup_.file();
    run(Operation::Drill, trigger);
}

void MaintenanceOperations::run(Operation op, RunRecord::Trigger trigger) {
    Q_ASSERT(reporter_);
    RunRecord record;
    record.time = localTime();
    record.operation = operationName(op);
    record.trigger = trigger;
    record.event = RunRecord::Event::Start;
    running_[op].append({trigger, {}});
    running_[op].last().elapsed.start();
    emit recorded(record);
    start(op);
}

void MaintenanceOperations::start(Operation op) {
    switch (op) {
    case Operation::Backup: {
        QString holder;
        QString error;
        if (!backupLock_.tryLock(&holder, &error)) {
            const QString reason =
                error.isEmpty() ? QStringLiteral("another backup is running: %1").arg(holder)
                                : QStringLiteral("cannot take the backup lock: %1").arg(error);
            reporter_->notice(QStringLiteral("The backup did not start: %1").arg(reason));
            conclude(op, false, reason);
            return;
        }
        backup_.run(*reporter_);
        return;
    }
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
    case Operation::StockReset:
    case Operation::CleanUp:
    case Operation::LabRestore:
        database_.run(op, reporter_);
        return;
    }
}

void MaintenanceOperations::conclude(Operation op, bool ok, const QString &failure) {
    RunRecord record;
    record.time = localTime();
    record.operation = operationName(op);
    record.event = RunRecord::Event::Outcome;
    record.ok = ok;
    record.reason = ok ? QString() : failure;
    if (QList<Running> &runs = running_[op]; !runs.isEmpty()) {
        const Running run = runs.takeLast();
        record.trigger = run.trigger;
        record.durationMs = run.elapsed.elapsed();
    }
    if (op == Operation::Backup && ok) {
        record.file = backup_.file();
        record.size = backup_.size();
    }
    if (op == Operation::Drill)
        record.file = drill_.file();
    emit recorded(record);
    emit finished(op, ok);
}

} // namespace sc
