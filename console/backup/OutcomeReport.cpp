/*
 * Carries out the two endings an OutcomeReport describes. Each sets its status line to the given
 * text followed by the moment in general date form, and writes a log line. A failure also tells
 * the user: a message holding only the reason when the tool never started, otherwise a notice
 * naming the run.
 */
#include "backup/OutcomeReport.h"

#include "core/GeneralDate.h"
#include "core/Log.h"

namespace sc {

void OutcomeReport::succeeded(Reporter &reporter, const QDateTime &when,
                              const QString &detail) const {
    reporter.setStatus(line, success + generalDateText(when));
    Log::write(QStringLiteral("%1: %2").arg(logName, detail));
}

void OutcomeReport::failed(Reporter &reporter, const QDateTime &when, const QString &reason,
                           bool toolDidNotStart) const {
    reporter.setStatus(line, failure + generalDateText(when));
    Log::write(QStringLiteral("%1: failed: %2").arg(logName, reason));
    if (toolDidNotStart)
        reporter.message(reason);
    else
        reporter.notice(QStringLiteral("The %1 failed: %2").arg(description, reason));
}

} // namespace sc
