/*
 * Copies queued entries to the remote one at a time, each on a new QThread that calls
 * uploadOffsite up to kAttempts times. The thread writes its outcome into a shared Copy; when the
 * thread ends, the handler runs on the queue's own thread, drops the failed backup's waiting
 * files, emits copied() and starts the next entry. The shared stop flag lets the destructor end
 * the copy under way.
 */
#include "backup/offsite/OffsiteQueue.h"

#include "backup/offsite/OffsiteUpload.h"
#include "core/Log.h"
#include "core/Settings.h"

#include <algorithm>

namespace sc {

OffsiteQueue::OffsiteQueue(const Settings &settings, QObject *parent)
    : QObject(parent), settings_(settings) {}

OffsiteQueue::~OffsiteQueue() {
    if (!thread_)
        return;
    *stop_ = true;
    // Disconnecting first keeps the finished handler, which uses this object, from running while
    // or after it is destroyed.
    disconnect(thread_, nullptr, this, nullptr);
    thread_->wait();
    delete thread_;
}

void OffsiteQueue::enqueue(const QList<OffsiteEntry> &entries) {
    for (const OffsiteEntry &e : entries) {
        const QString &path = e.item.remotePath;
        // Duplicates are found by remote path against the copy under way and the waiting list,
        // which also drops repeats within the same call.
        if (path == running_ || std::any_of(waiting_.cbegin(), waiting_.cend(), [&](const auto &w) {
                return w.item.remotePath == path;
            }))
            continue;
        waiting_.append(e);
    }
    // When nothing waits and nothing runs, this emits idle() even for an empty list.
    startNext();
}

void OffsiteQueue::startNext() {
    if (thread_)
        return;
    if (waiting_.isEmpty()) {
        emit idle();
        return;
    }
    const OffsiteEntry entry = waiting_.takeFirst();
    running_ = entry.item.remotePath;
    auto copy = std::make_shared<Copy>();
    copy->entry = entry;
    // Settings are captured as a copy and the stop flag as a shared pointer, so the thread holds
    // its own copies of both.
    thread_ = QThread::create([settings = settings_, copy, stop = stop_] {
        for (int attempt = 1; attempt <= kAttempts && !*stop; ++attempt) {
            const OffsiteUploadResult result =
                uploadOffsite(settings, copy->entry.item, copy->entry.backupTime, *stop);
            copy->ok = result.ok;
            copy->reason = result.reason;
            copy->record = result.record;
            // For example, a copy that passes on its third attempt reports 2 retries; one that
            // fails all three keeps the third attempt's reason.
            copy->retries = attempt - 1;
            if (result.ok)
                break;
            Log::write(QStringLiteral("offsite: %1: attempt %2 of %3 failed: %4")
                           .arg(copy->entry.item.remotePath)
                           .arg(attempt)
                           .arg(kAttempts)
                           .arg(result.reason));
        }
    });
    // The handler has this as its context, so it runs on the queue's thread after the worker
    // thread ended.
    connect(thread_, &QThread::finished, this, [this, copy] {
        thread_->deleteLater();
        thread_ = nullptr;
        running_.clear();
        // The manifest goes last and marks a backup whole on the remote: nothing more of a
        // backup goes once one of its files failed.
        const QString backup = copy->entry.backup;
        if (!copy->ok && !backup.isEmpty() &&
            waiting_.removeIf([&backup](const OffsiteEntry &e) { return e.backup == backup; }))
            Log::write(
                QStringLiteral("offsite: the rest of %1 waits for the next copy run").arg(backup));
        emit copied(*copy);
        startNext();
    });
    thread_->start();
}

} // namespace sc
