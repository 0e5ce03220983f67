#pragma once

#include <QString>

namespace sc {

// The two status labels of the main window.
enum class StatusLine {
    Initialise, // lbli: outcome of the repair
    Backup,     // lblm: outcome of the backup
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
};

} // namespace sc
