#pragma once

#include <QString>
#include <memory>

namespace sc {

// The two status labels of the main window.
enum class StatusLine {
    Repair, // lbli: outcome of the check and repair
    Backup, // lblm: outcome of the backup
};

// Where a tool that runs in a window of its own shows its output while it runs.
class ToolOutput {
public:
    virtual ~ToolOutput() = default;
    virtual void append(const QString &text) = 0;
    // The tool has ended: after a success the output goes away; after a failure it stays
    // for the operator to read.
    virtual void finish(bool ok) = 0;
};

// How an operation tells its user what happened. The window answers with labels, message
// boxes and a progress dialog; the command line with stderr. Operations know nothing else
// of the user interface.
class Reporter {
public:
    virtual ~Reporter() = default;
    virtual void setStatus(StatusLine line, const QString &text) = 0;
    // A modal message (OK button, no icon, the application's title); the command line
    // prints the same words.
    virtual void message(const QString &text) = 0;
    // A notice that does not block: the console is unattended and its clock must go on.
    virtual void notice(const QString &text) = 0;
    // Progress of a long operation: done of total rows. done == total ends it.
    virtual void progress(const QString &what, int done, int total) = 0;
    // The long operation stopped before its end: its progress display goes away (the message
    // that follows says why and how far it came). Without a display there is nothing to end.
    virtual void progressStopped(const QString &what);
    // A place for a tool's live output, titled with the tool's command. A reporter without
    // such a place drops the output.
    virtual std::unique_ptr<ToolOutput> toolOutput(const QString &title);
};

inline void Reporter::progressStopped(const QString &) {}

inline std::unique_ptr<ToolOutput> Reporter::toolOutput(const QString &) {
    struct Dropped : ToolOutput {
        void append(const QString &) override {}
        void finish(bool) override {}
    };
    return std::make_unique<Dropped>();
}

} // namespace sc
