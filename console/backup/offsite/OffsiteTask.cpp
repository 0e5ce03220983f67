/*
 * Runs one remote job through runInBackground, logs each line the work said under the task's name
 * once the work returns, then end records the failure, logs "done" or "failed" and emits finished.
 */
#include "backup/offsite/OffsiteTask.h"

#include "core/Background.h"
#include "core/Log.h"

#include <QMetaObject>

namespace sc {

OffsiteTask::OffsiteTask(QString name, QObject *parent) : QObject(parent), name_(std::move(name)) {}

void OffsiteTask::run(Work work) {
    runInBackground<QString>(
        this,
        [this, work = std::move(work)] {
            QStringList said;
            const QString failure = work(&said);
            for (const QString &line : said)
                Log::write(QStringLiteral("%1: %2").arg(name_, line));
            return failure;
        },
        [this](const QString &failure) { end(failure); });
}

void OffsiteTask::end(const QString &failure) {
    // Stored before the signal, so a slot connected to finished can read it through failure().
    failure_ = failure;
    Log::write(failure.isEmpty() ? QStringLiteral("%1: done").arg(name_)
                                 : QStringLiteral("%1: failed: %2").arg(name_, failure));
    emit finished(failure.isEmpty());
}

} // namespace sc
