#pragma once

#include "backup/offsite/OffsiteQueue.h"

#include <QObject>

namespace sc {

struct Settings;

// The off-site copy: every file of the good backups in the folder (see
// OffsiteSelection::isCopyable) and every closed archive file that the remote has no record
// of is copied (see OffsiteQueue); once all passed, the remote's retention (pruneOffsite),
// when retention is on. finished() follows once, after run() returns.
class OffsiteCopyOperation : public QObject {
    Q_OBJECT
public:
    explicit OffsiteCopyOperation(const Settings &settings, QObject *parent = nullptr);

    void run();
    bool running() const { return running_; }
    const QString &failure() const { return failure_; }

signals:
    // Each copy, passed or failed after its attempts.
    void copied(const sc::OffsiteQueue::Copy &copy);
    void finished(bool ok);

private:
    void queued(const QList<OffsiteEntry> &entries, const QString &error);
    void copiesEnded();
    void end(const QString &failure);

    const Settings &settings_;
    OffsiteQueue queue_;
    bool running_ = false;
    int failedCopies_ = 0;
    QString lastCopyFailure_;
    QString failure_;
};

} // namespace sc
