#pragma once

#include "core/Reporter.h"

#include <QString>
#include <functional>

class QObject;

namespace sc {

// The reporter a database operation uses on the database thread: every report goes, in
// order, to the target reporter on the thread of context (the window's widgets live there).
// After each row's progress it runs the between-rows hook, and when the thread has been
// asked to stop (the console is closing) it throws DatabaseError, which stops the operation
// between two rows.
class QueuedReporter : public Reporter {
public:
    QueuedReporter(Reporter *target, QObject *context, std::function<void(int done)> betweenRows);

    void setStatus(StatusLine line, const QString &text) override;
    void message(const QString &text) override;
    void notice(const QString &text) override;
    void progress(const QString &what, int done, int total) override;

    // Ends a progress display that a stopped operation left open: the rows done become its
    // total.
    void endProgress();

private:
    template <typename Call> void post(Call call);

    Reporter *target_;
    QObject *context_;
    std::function<void(int)> betweenRows_;
    QString what_;
    int done_ = 0;
    int total_ = 0;
};

} // namespace sc
