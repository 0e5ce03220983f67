#pragma once

#include "backup/tool/ToolRun.h"
#include "core/TimeSource.h"

#include <QObject>
#include <QString>
#include <functional>

namespace sc {

class Reporter;
struct OutcomeReport;
struct Settings;

// An operation that runs one client tool, the backup or the check and repair. The console
// does not wait for the tool: when it ends, the run is judged from its exit, then from what
// the operation checks of its result; the outcome goes to the operation's status line, the
// log and, on failure, to a notice, and finished() follows, once per run.
class ToolOperation : public QObject {
    Q_OBJECT
public:
    ToolOperation(const Settings &settings, TimeSource now, QObject *parent = nullptr);

    // Starts a run; finished() follows once, possibly before run() returns.
    virtual void run(Reporter &reporter) = 0;
    // Why the last run failed; empty after a success.
    const QString &failure() const { return failure_; }

signals:
    void finished(bool ok);

protected:
    // What one run adds to the common end of a tool.
    struct RunEnd {
        // The log's words after a success.
        QString success;
        // Why a run whose tool succeeded failed all the same; empty when it did not.
        std::function<QString(const ToolRun::Outcome &)> verify;
        // Runs before the outcome is told, with the reason of a failure (empty after a
        // success).
        std::function<void(const QString &failure)> conclude;
        // Whether the run starts its tool over instead of ending with this outcome (the
        // operation then starts it again itself); none: never.
        std::function<bool(const ToolRun::Outcome &)> again = nullptr;
    };

    // Starts tool, which this operation owns from now on, and tells its outcome through
    // report; the log names the run with what.
    void start(Reporter &reporter, const OutcomeReport &report, ToolRun *tool, const QString &what,
               RunEnd end);
    // What follows a success before finished(): nothing unless an operation adds a step, which
    // must call done once.
    virtual void afterSuccess(std::function<void()> done);
    // Ends a run that failed: the tool failed, or the run could not get as far as its tool.
    void fail(Reporter &reporter, const OutcomeReport &report, const QString &reason,
              bool toolDidNotStart);

    const Settings &settings_;
    const TimeSource now_;

private:
    QString failure_;
};

} // namespace sc
