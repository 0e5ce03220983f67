#pragma once

#include "core/Reporter.h"

namespace sc {

// The reporter of the command line and of --headless: everything goes to the log and stderr.
class StderrReporter : public Reporter {
public:
    void setStatus(StatusLine line, const QString &text) override;
    void message(const QString &text) override;
    void notice(const QString &text) override;
    void progress(const QString &what, int done, int total) override;
    // The tool's output goes to stderr as it comes, not into the log.
    std::unique_ptr<ToolOutput> toolOutput(const QString &title) override;
};

} // namespace sc
