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
      database_(settings.database),
      backupLock_(RunLock::pathFor(settings.journalFile, QStringLiteral("backup"))) {
    connect(&backup_, &BackupOperation::finished, this, [this](bool ok) {
        backupLock_.unlock();
        conclude(Operation::Backup, ok, backup_.failure());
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
        if (!backupLock_.tryLock(&holder)) {
            const QString reason = QStringLiteral("another backup is running: %1").arg(holder);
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
    emit recorded(record);
    emit finished(op, ok);
}

} // namespace sc
