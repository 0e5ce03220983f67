#pragma once

#include <QObject>
#include <QThread>
#include <functional>
#include <memory>

namespace sc {

// Runs work on a thread of its own, then done with its result on context's thread, so that
// reading a large backup folder does not stop the clock. done is dropped with context.
template <typename Result>
void runInBackground(QObject *context, std::function<Result()> work,
                     std::function<void(Result)> done) {
    auto result = std::make_shared<Result>();
    QThread *thread = QThread::create([work = std::move(work), result] { *result = work(); });
    QObject::connect(thread, &QThread::finished, context, [thread, result, done = std::move(done)] {
        thread->deleteLater();
        done(std::move(*result));
    });
    thread->start();
}

} // namespace sc
