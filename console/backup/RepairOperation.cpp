#include "backup/RepairOperation.h"

#include "backup/CheckReport.h"
#include "backup/OutcomeReport.h"
#include "backup/ToolRun.h"
#include "core/Log.h"
#include "core/Reporter.h"
#include "core/Settings.h"

#include <memory>

namespace sc {

namespace {
const OutcomeReport kReport{StatusLine::Initialise, QStringLiteral("repair"),
                            QStringLiteral("check and repair"),
                            QStringLiteral("Database Has been Initialised Ready to Use at "),
                            QStringLiteral("Database Check Failed at ")};
} // namespace

RepairOperation::RepairOperation(const Settings &settings, TimeSource now, QObject *parent)
    : QObject(parent), settings_(settings), now_(std::move(now)) {}

void RepairOperation::run(Reporter &reporter) {
    auto *tool =
        new ToolRun(settings_, settings_.tools.check,
                    {QStringLiteral("--auto-repair"), QStringLiteral("--all-databases")}, this);
    std::shared_ptr<ToolOutput> output = reporter.toolOutput(tool->displayName());
    connect(tool, &ToolRun::outputReceived, this,
            [output](const QString &text) { output->append(text); });
    connect(tool, &ToolRun::ended, this,
            [this, &reporter, tool, output](const ToolRun::Outcome &outcome) {
                tool->deleteLater();
                QString reason;
                if (!outcome.succeeded()) {
                    reason = outcome.reason();
                } else {
                    const QStringList damaged =
                        tablesInError(QString::fromLocal8Bit(outcome.output));
                    if (!damaged.isEmpty())
                        reason = QStringLiteral("tables still in error after the repair: %1")
                                     .arg(damaged.join(QStringLiteral(", ")));
                }
                if (reason.isEmpty()) {
                    output->finish(true);
                    kReport.succeeded(reporter, now_(), QStringLiteral("every table is in order"));
                    emit finished(true);
                    return;
                }
                output->append(QStringLiteral("\n%1\n").arg(reason));
                output->finish(false);
                kReport.failed(reporter, now_(), reason, !outcome.started);
                emit finished(false);
            });
    Log::write(QStringLiteral("repair: started %1").arg(tool->displayName()));
    tool->start();
}

} // namespace sc
