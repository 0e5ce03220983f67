#pragma once

#include "Reporter.h"

namespace sc {

// The reporter of the command line and of --headless: everything goes to the log and stderr.
class StderrReporter : public Reporter {
public:
    void setStatus(StatusLine line, const QString &text) override;
    void message(const QString &text) override;
    void notice(const QString &text) override;
    void progress(const QString &what, int done, int total) override;
};

} // namespace sc
