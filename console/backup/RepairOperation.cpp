/*
 * Runs the check tool with automatic repair over all databases, its output shown live in a window
 * of the reporter's. The run is judged by the tool's report as well as its exit: any table the
 * report still lists in error turns a run into a failure. The status line texts and the log head
 * come from kReport.
 */
#include "backup/RepairOperation.h"

#include "backup/CheckReport.h"
#include "backup/OutcomeReport.h"
#include "core/Reporter.h"
#include "core/Settings.h"

#include <memory>

namespace sc {

namespace {
// The repair's report: status line Repair, log head "repair", and "check and repair" in the notice
// after a failure.
const OutcomeReport kReport{StatusLine::Repair, QStringLiteral("repair"),
                            QStringLiteral("check and repair"),
                            QStringLiteral("Database Has been Initialised Ready to Use at "),
                            QStringLiteral("Database Check Failed at ")};
} // namespace

void RepairOperation::run(Reporter &reporter) {
    auto *tool =
        new ToolRun(settings_, settings_.tools.check,
                    {QStringLiteral("--auto-repair"), QStringLiteral("--all-databases")}, this);
    // Both lambdas below hold the output window, so it lives until the run's end has been written
    // to it.
    std::shared_ptr<ToolOutput> output = reporter.toolOutput(tool->displayName());
    connect(tool, &ToolRun::outputReceived, this,
            [output](const QString &text) { output->append(text); });
    start(reporter, kReport, tool, tool->displayName(),
          {QStringLiteral("every table is in order"),
           [](const ToolRun::Outcome &outcome) {
               // The report is decoded in the local 8-bit encoding. An empty list of damaged
               // tables leaves the judgment empty, which the later lambda treats as success.
               const QStringList damaged = tablesInError(QString::fromLocal8Bit(outcome.output));
               if (damaged.isEmpty())
                   return QString();
               return QStringLiteral("tables still in error after the repair: %1")
                   .arg(damaged.join(QStringLiteral(", ")));
           },
           [output](const QString &failure) {
               // The failure text goes into the window on its own lines. The window is then
               // finished, as a success only when there is no failure.
               if (!failure.isEmpty())
                   output->append(QStringLiteral("\n%1\n").arg(failure));
               output->finish(failure.isEmpty());
           }});
}

} // namespace sc
