/*
 * Folds each outcome into its operation's summary, taking the newest record to come last: every
 * outcome overwrites the last attempt, the last result and the duration, and increments one
 * counter.
 */
#include "monitor/RunSummary.h"

namespace sc {

void RunSummary::add(const RunRecord &record) {
    if (record.event != RunRecord::Event::Outcome)
        return;
    OperationSummary &op = operations_[record.operation];
    op.lastAttempt =
        record.durationMs >= 0 ? record.time.addMSecs(-record.durationMs) : record.time;
    op.lastOk = record.ok;
    op.lastDurationMs = record.durationMs;
    // A failure leaves lastSuccess and the backup size as they were.
    if (!record.ok) {
        ++op.failed;
        return;
    }
    ++op.succeeded;
    op.lastSuccess = record.time;
    if (record.operation == QLatin1String("backup"))
        lastBackupSize_ = record.size;
}

QDateTime RunSummary::newestGoodBackup() const {
    return operations_.value(QStringLiteral("backup")).lastSuccess;
}

} // namespace sc
