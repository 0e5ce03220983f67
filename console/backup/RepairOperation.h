#pragma once

#include "core/ConsoleClock.h"

#include <QObject>

namespace sc {

class Reporter;
struct Settings;

// The check and repair: the check tool checks every database of the server and repairs the
// damaged tables, its output live in a window of its own that closes itself after a success
// and stays open after a failure. The console does not wait for the tool but judges how it
// went, from its exit status and from its report: a table still in error is a failure. lbli,
// the log and, on failure, a notice tell.
class RepairOperation : public QObject {
    Q_OBJECT
public:
    RepairOperation(const Settings &settings, TimeSource now, QObject *parent = nullptr);

    // Starts a check and repair; finished() follows once, possibly before run() returns.
    void run(Reporter &reporter);

signals:
    void finished(bool ok);

private:
    const Settings &settings_;
    TimeSource now_;
};

} // namespace sc
