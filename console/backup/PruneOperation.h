#pragma once

#include <QObject>

namespace sc {

struct Settings;

// Removes the backups that retention no longer keeps (see planRetention), each backup with
// its manifest and one log line, and the manifests whose backup is missing; or, as a dry run,
// only says what it would remove and why. A backup whose drill is due (Manifest::drillDue)
// is good only once its drill passed, while drills run (DrillOperation::skipReason). Files the
// console did not make are left alone and named in the log. The archived binary-log files
// wholly before the oldest kept backup's binary-log position go too (see pruneArchive).
class PruneOperation : public QObject {
    Q_OBJECT
public:
    explicit PruneOperation(const Settings &settings, QObject *parent = nullptr);

    // finished() follows once, after run() returns unless the run cannot start.
    void run(bool dryRun);
    // Why the last run failed; empty after a success.
    const QString &failure() const { return failure_; }

signals:
    void finished(bool ok);

private:
    const Settings &settings_;
    QString failure_;
};

} // namespace sc
