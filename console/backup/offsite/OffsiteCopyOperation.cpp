/*
 * Runs one offsite copy pass. run checks that the remote can be used, lists in the background what
 * the remote has no record of and hands those entries to queue_. When queue_ goes idle, it either
 * reports the failed copies or runs an offsite prune in the background, after which end emits
 * finished. failedCopies_ and lastCopyFailure_ gather the outcomes of queue_'s copied signal over
 * the pass.
 */
#include "backup/offsite/OffsiteCopyOperation.h"

#include "backup/offsite/OffsiteRemote.h"
#include "backup/offsite/OffsiteRetention.h"
#include "core/Background.h"
#include "core/Log.h"
#include "core/Settings.h"

#include <QTimer>

namespace sc {

namespace {

struct Listed {
    QList<OffsiteEntry> entries;
    QString error;
};

// What the remote has no record of; run off the event loop (it waits for rclone).
Listed listMissing(const Settings &settings) {
    Listed listed;
    QStringList problems;
    // Each call gets its own deadline of timeoutSeconds, so the listing can wait up to twice that.
    const auto records = OffsiteRemote::records(
        settings, QDeadlineTimer(qint64(settings.offsite.timeoutSeconds) * 1000), &problems,
        &listed.error);
    if (!records)
        return listed;
    const auto objects = OffsiteRemote::listing(
        settings, false, QDeadlineTimer(qint64(settings.offsite.timeoutSeconds) * 1000),
        &listed.error);
    if (!objects)
        return listed;
    // A record counts with its object only: the two are published at once.
    QSet<QString> copied;
    // A record whose object is not in the listing is not counted as copied, so its file is
    // selected again.
    for (const OffsiteRecord &r : *records)
        if (objects->contains(r.objectPath()))
            copied.insert(r.path);
    listed.entries = OffsiteSelection::notYetCopied(settings, copied, &problems);
    // Problems gathered by the records and the selection are only logged and do not fail the pass.
    for (const QString &problem : problems)
        Log::write(QStringLiteral("offsite: %1").arg(problem));
    return listed;
}

} // namespace

OffsiteCopyOperation::OffsiteCopyOperation(const Settings &settings, QObject *parent)
    : QObject(parent), settings_(settings), queue_(settings) {
    connect(&queue_, &OffsiteQueue::copied, this, [this](const OffsiteQueue::Copy &copy) {
        const QString &path = copy.entry.item.remotePath;
        if (copy.ok) {
            Log::write(QStringLiteral("offsite: copied %1 (%2 bytes on the remote, checked)")
                           .arg(path)
                           .arg(copy.record.storedSize));
        } else {
            ++failedCopies_;
            lastCopyFailure_ = QStringLiteral("%1: %2").arg(path, copy.reason);
            Log::write(QStringLiteral("offsite: %1 failed after %2 attempts: %3")
                           .arg(path)
                           .arg(OffsiteQueue::kAttempts)
                           .arg(copy.reason));
        }
        emit copied(copy);
    });
    connect(&queue_, &OffsiteQueue::idle, this, [this] {
        // Only an idle queue during a run ends it, so an idle signal outside run ends nothing.
        if (running_)
            copiesEnded();
    });
}

void OffsiteCopyOperation::run() {
    running_ = true;
    // Only the count is reset, since lastCopyFailure_ is read only when the count is non-zero.
    failedCopies_ = 0;
    if (const QString problem = OffsiteRemote::startProblem(settings_); !problem.isEmpty()) {
        // Deferred to the event loop, so finished is never emitted from within run.
        QTimer::singleShot(0, this, [this, problem] { end(problem); });
        return;
    }
    runInBackground<Listed>(
        this, [settings = settings_] { return listMissing(settings); },
        [this](const Listed &listed) { queued(listed.entries, listed.error); });
}

void OffsiteCopyOperation::queued(const QList<OffsiteEntry> &entries, const QString &error) {
    if (!error.isEmpty()) {
        end(error);
        return;
    }
    Log::write(QStringLiteral("offsite: %1 file(s) to copy").arg(entries.size()));
    queue_.enqueue(entries);
}

void OffsiteCopyOperation::copiesEnded() {
    // Any failed copy ends the pass as failed and skips the prune.
    if (failedCopies_) {
        end(QStringLiteral("%1 cop(ies) failed, the last: %2")
                .arg(failedCopies_)
                .arg(lastCopyFailure_));
        return;
    }
    if (!settings_.offsite.retention.enabled) {
        end({});
        return;
    }
    runInBackground<QString>(
        this,
        [settings = settings_] {
            QStringList said;
            const QString failure = pruneOffsite(settings, false, &said);
            for (const QString &line : said)
                Log::write(QStringLiteral("offsite prune: %1").arg(line));
            return failure;
        },
        [this](const QString &failure) {
            // The copies stand: a prune that failed is told, not a failed copy.
            if (!failure.isEmpty())
                Log::write(QStringLiteral("offsite prune: failed: %1").arg(failure));
            end({});
        });
}

void OffsiteCopyOperation::end(const QString &failure) {
    // running_ is cleared first, so a later idle signal from queue_ no longer ends a pass.
    running_ = false;
    failure_ = failure;
    Log::write(failure.isEmpty() ? QStringLiteral("offsite: done")
                                 : QStringLiteral("offsite: failed: %1").arg(failure));
    emit finished(failure.isEmpty());
}

} // namespace sc
