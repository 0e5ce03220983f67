/*
 * Relays reports from the database thread to a target reporter through queued calls on context's
 * thread. Progress is also throttled here, and the stop check is made in the same place.
 */
#include "db/QueuedReporter.h"

#include "db/DatabaseError.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace sc {

QueuedReporter::QueuedReporter(Reporter *target, QObject *context,
                               std::function<void(int)> betweenRows)
    : target_(target), context_(context), betweenRows_(std::move(betweenRows)) {
    sinceShown_.start();
}

// A null target drops every report. The lambda captures the pointer and a copy of the call, so
// they run later in queue order.
template <typename Call> void QueuedReporter::post(Call call) {
    if (!target_)
        return;
    QMetaObject::invokeMethod(
        context_, [target = target_, call = std::move(call)] { call(*target); },
        Qt::QueuedConnection);
}

void QueuedReporter::setStatus(StatusLine line, const QString &text) {
    post([line, text](Reporter &target) { target.setStatus(line, text); });
}

void QueuedReporter::message(const QString &text) {
    post([text](Reporter &target) { target.message(text); });
}

void QueuedReporter::notice(const QString &text) {
    post([text](Reporter &target) { target.notice(text); });
}

void QueuedReporter::progress(const QString &what, int done, int total) {
    // Progress is shown at the end, or once more than 1000 ms have passed since the last shown
    // report or construction.
    if (done >= total || sinceShown_.hasExpired(1000)) {
        sinceShown_.start();
        post([what, done, total](Reporter &target) { target.progress(what, done, total); });
    }
    if (betweenRows_)
        betweenRows_(done);
    // A stop request throws only before the end, so a finished run is never turned into a failure.
    if (QThread::currentThread()->isInterruptionRequested() && done < total)
        throw DatabaseError(QStringLiteral("the console is closing"));
}

void QueuedReporter::progressStopped(const QString &what) {
    post([what](Reporter &target) { target.progressStopped(what); });
}

} // namespace sc
