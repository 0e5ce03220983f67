#pragma once

#include <QObject>

namespace sc {

struct Settings;

// Removes the backups that retention no longer keeps (see planRetention), each backup with
// its manifest and one log line; or, as a dry run, only says what it would remove and why.
// Files the console did not make are left alone and named in the log.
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
