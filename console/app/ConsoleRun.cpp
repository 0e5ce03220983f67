/*
 * Wires the operations' records to the journal, feeds the binary-log archiver's records into the
 * same stream, and drives the unattended and one-shot runs. startUnattended catches up the runs
 * the journal shows as missed, queues drills of undrilled backups, starts the backup-age watch,
 * the archiver and the periodic off-site copy. Each forward jump of the clock repeats the catch-up
 * from the time the clock jumped from. runOnce listens to Operations::finished and calls done only
 * once the requested run, and for a backup its drill and off-site copy, have concluded and the
 * notifier is idle.
 */
#include "app/ConsoleRun.h"

#include "core/CatchUp.h"
#include "core/Journal.h"
#include "core/Log.h"
#include "core/Reporter.h"
#include "core/RunHistory.h"
#include "core/TimeSource.h"

#include <QCoreApplication>
#include <QTimer>
#include <memory>

namespace sc {

ConsoleRun::JournalWriter::JournalWriter(Operations &operations, const Settings &settings) {
    // The lambda holds its own Journal, and its context object is operations, so it lives as long
    // as they do; a failed append only becomes a log line.
    QObject::connect(&operations, &Operations::recorded, &operations,
                     [journal = Journal::of(settings)](const RunRecord &record) {
                         QString error;
                         if (!journal.append(record, &error))
                             Log::write(QStringLiteral("journal: %1").arg(error));
                     });
}

ConsoleRun::ConsoleRun(const Settings &settings, Reporter *reporter)
    : settings_(settings), operations_(settings, reporter), journal_(operations_, settings),
      monitoring_(settings, operations_, systemNow), archiver_(settings) {
    // Archiver records are re-emitted as the operations' records, so anything connected to
    // Operations::recorded, such as the journal writer, takes them like any other outcome.
    connect(&archiver_, &BinlogArchiver::recorded, &operations_, &Operations::recorded);
    // A gap is shown where the operator looks, not only journaled and notified.
    connect(&archiver_, &BinlogArchiver::recorded, this, [this](const RunRecord &record) {
        // The reporter is null until the window sets one, so it is checked on each record rather
        // than once at construction.
        if (!record.ok && operations_.reporter())
            operations_.reporter()->notice(
                QStringLiteral("Point-in-time recovery: %1").arg(record.reason));
    });
}

void ConsoleRun::catchUp(std::optional<QDateTime> jumpedFrom) {
    // The journal is read on each call, so a catch-up after a jump also sees the runs recorded
    // since the start.
    const RunHistory history(Journal::of(settings_).read());
    for (Operation op : missedRuns(history, catchUpEntries(settings_), systemNow(),
                                   Schedule::daily().graceSeconds(), jumpedFrom)) {
        // An operation already under way is not started a second time for the same missed slot.
        if (operations_.isRunning(op))
            continue;
        Log::write(
            QStringLiteral("%1: missed at its scheduled time; catching up").arg(operationName(op)));
        operations_.run(op, RunRecord::Trigger::CatchUp);
    }
}

void ConsoleRun::startUnattended(const ConsoleClock &clock) {
    connect(&clock, &ConsoleClock::jumped, this,
            [this](const QDateTime &from, const QDateTime &to) {
                Log::write(QStringLiteral("clock: jumped forward by %1 s, from %2")
                               .arg(from.secsTo(to))
                               .arg(from.toString(Qt::ISODate)));
                catchUp(from);
            });
    // The first catch-up runs before the undrilled backups are queued, so a missed backup is
    // started first.
    catchUp(std::nullopt);
    operations_.drillUndrilled(RunRecord::Trigger::CatchUp);
    monitoring_.watchBackupAge();
    archiver_.start();
    copyOffsiteNowAndThen();
}

void ConsoleRun::copyOffsiteNowAndThen() {
    if (!settings_.offsite.enabled())
        return;
    const auto copy = [this] {
        // No new copy is started while one is due or running, so the timer cannot stack copies.
        if (!operations_.offsitePending() && !operations_.isRunning(Operation::Offsite))
            operations_.run(Operation::Offsite, RunRecord::Trigger::Schedule);
    };
    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, copy);
    // The interval is offsite/archive_delay in seconds: with 600, a copy is attempted every ten
    // minutes, plus once right away.
    timer->start(std::chrono::seconds(settings_.offsite.archiveDelaySeconds));
    copy();
}

int ConsoleRun::exec() {
    // The notifications still under way are waited for only after the event loop has returned.
    const int status = QCoreApplication::exec();
    monitoring_.finishDeliveries();
    return status;
}

void ConsoleRun::runOnce(Operation op, std::function<void(bool ok)> done) {
    // Decided before the run starts: when a drill will follow, the backup's own outcome does not
    // end the run.
    const bool drillFollows =
        op == Operation::Backup && DrillOperation::skipReason(settings_).isEmpty();
    // Shared so that the finished handler and the idle handler, both copies, fold into one
    // verdict.
    auto ok = std::make_shared<bool>(true);
    connect(&operations_, &Operations::finished, this,
            [this, op, drillFollows, ok, done](Operation o, bool success) {
                // A backup's drill and then its off-site copy are part of it.
                if (o != op && o != Operation::Drill && o != Operation::Offsite)
                    return;
                // Only the requested operation counts, except for a backup, where its drill and
                // copy also count: backup ok, drill failed gives false.
                if (o == op || op == Operation::Backup)
                    *ok = *ok && success;
                // A successful backup that a drill follows waits for that drill's outcome.
                if (o == Operation::Backup && success && drillFollows)
                    return;
                // Drills a verify queued, or a copy still due after a backup, keep the run open.
                if (operations_.drillsPending() ||
                    (op == Operation::Backup && operations_.offsitePending()))
                    return;
                if (!monitoring_.isBusy()) {
                    done(*ok);
                    return;
                }
                // Single-shot, so done is called once, when the notifier next goes idle.
                connect(
                    &monitoring_.notifier(), &Notifier::idle, this, [ok, done] { done(*ok); },
                    Qt::SingleShotConnection);
            });
    operations_.run(op, RunRecord::Trigger::CommandLine);
}

} // namespace sc
