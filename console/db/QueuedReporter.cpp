#include "db/QueuedReporter.h"

#include "db/DatabaseError.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace sc {

QueuedReporter::QueuedReporter(Reporter *target, QObject *context,
                               std::function<void(int)> betweenRows)
    : target_(target), context_(context), betweenRows_(std::move(betweenRows)) {}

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
    what_ = what;
    done_ = done;
    total_ = total;
    post([what, done, total](Reporter &target) { target.progress(what, done, total); });
    if (betweenRows_)
        betweenRows_(done);
    if (QThread::currentThread()->isInterruptionRequested() && done < total)
        throw DatabaseError(
            QStringLiteral("the console is closing; %1 of %2 rows are done").arg(done).arg(total));
}

void QueuedReporter::endProgress() {
    if (done_ >= total_)
        return;
    total_ = done_;
    post([what = what_, done = done_](Reporter &target) { target.progress(what, done, done); });
}

} // namespace sc
