#pragma once

#include "core/Reporter.h"

#include <QElapsedTimer>
#include <QString>
#include <functional>

class QObject;

namespace sc {

// The reporter a database operation uses on the database thread: reports go, in order, to the
// target reporter on the thread of context (the window's widgets live there). Progress reaches
// the target at most once a second, and at its end: a report per commit would cost a long
// run more than its work. After each progress report it runs the between-rows hook, and when
// the thread has been asked to stop (the console is closing) it throws DatabaseError, which
// stops the operation between two batches.
class QueuedReporter : public Reporter {
public:
    QueuedReporter(Reporter *target, QObject *context, std::function<void(int done)> betweenRows);

    void setStatus(StatusLine line, const QString &text) override;
    void message(const QString &text) override;
    void notice(const QString &text) override;
    void progress(const QString &what, int done, int total) override;
    void progressStopped(const QString &what) override;

private:
    template <typename Call> void post(Call call);

    Reporter *target_;
    QObject *context_;
    std::function<void(int)> betweenRows_;
    QElapsedTimer sinceShown_; // since the last progress the target was given, or the start
};

} // namespace sc
