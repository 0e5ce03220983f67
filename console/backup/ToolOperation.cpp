/*
 * Base for operations that run one ToolRun. start() connects the tool's ended() to a handler: it
 * may start the run over, then judges the outcome by exit and then verify, calls conclude, reports
 * through OutcomeReport, and after any afterSuccess step emits finished().
 */
#include "backup/ToolOperation.h"

#include "backup/OutcomeReport.h"
#include "core/Log.h"

namespace sc {

ToolOperation::ToolOperation(const Settings &settings, TimeSource now, QObject *parent)
    : QObject(parent), settings_(settings), now_(std::move(now)) {}

// reporter is captured by reference and must outlive the tool. verify runs only after the tool
// itself succeeded, and conclude runs before the outcome is reported. A retried run reports
// nothing for this outcome.
void ToolOperation::start(Reporter &reporter, const OutcomeReport &report, ToolRun *tool,
                          const QString &what, RunEnd end) {
    connect(tool, &ToolRun::ended, this,
            [this, &reporter, report, tool, end = std::move(end)](const ToolRun::Outcome &outcome) {
                tool->deleteLater();
                if (end.again && end.again(outcome))
                    return;
                const QString failure =
                    outcome.succeeded() ? end.verify(outcome) : outcome.reason();
                end.conclude(failure);
                if (!failure.isEmpty()) {
                    fail(reporter, report, failure, !outcome.started);
                    return;
                }
                failure_.clear();
                report.succeeded(reporter, now_(), end.success);
                afterSuccess([this] { emit finished(true); });
            });
    Log::write(QStringLiteral("%1: started %2").arg(report.logName, what));
    tool->start();
}

// By default the step is empty: done runs at once.
void ToolOperation::afterSuccess(std::function<void()> done) { done(); }

// The reason stays available through failure() until the next success clears it.
void ToolOperation::fail(Reporter &reporter, const OutcomeReport &report, const QString &reason,
                         bool toolDidNotStart) {
    failure_ = reason;
    report.failed(reporter, now_(), reason, toolDidNotStart);
    emit finished(false);
}

} // namespace sc
