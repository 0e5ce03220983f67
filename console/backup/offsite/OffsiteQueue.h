#pragma once

#include "backup/offsite/OffsiteRecord.h"
#include "backup/offsite/OffsiteSelection.h"

#include <QList>
#include <QObject>
#include <QThread>
#include <atomic>
#include <memory>

namespace sc {

struct Settings;

// The copies to the remote, one at a time on a thread of their own (see uploadOffsite), each
// tried kAttempts times before it fails with the last reason; the files of its backup still
// waiting are then dropped (see OffsiteSelection::backupEntries). A file already queued is not
// queued again. The console closing stops the copy under way and waits for its processes.
class OffsiteQueue : public QObject {
    Q_OBJECT
public:
    static constexpr int kAttempts = 3;

    explicit OffsiteQueue(const Settings &settings, QObject *parent = nullptr);
    ~OffsiteQueue() override;

    void enqueue(const QList<OffsiteEntry> &entries);
    bool isIdle() const { return !thread_ && waiting_.isEmpty(); }

    struct Copy {
        OffsiteEntry entry;
        bool ok = false;
        QString reason;
        int retries = 0;
        OffsiteRecord record;
    };

signals:
    void copied(const sc::OffsiteQueue::Copy &copy);
    // Nothing waits and nothing runs.
    void idle();

private:
    void startNext();

    const Settings &settings_;
    QList<OffsiteEntry> waiting_;
    QString running_; // remote path of the copy under way
    QThread *thread_ = nullptr;
    std::shared_ptr<std::atomic_bool> stop_ = std::make_shared<std::atomic_bool>(false);
};

} // namespace sc
