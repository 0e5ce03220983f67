#pragma once

#include <QObject>

namespace sc {

class Reporter;
struct Settings;

// Checks the backup folder: re-reads every backup and compares its size and SHA-256 with its
// manifest, one log line per backup ("ok", "CHANGED", "MISSING MANIFEST", "TRUNCATED"). Any
// backup not ok fails the run, with the same notice a failed backup gives.
class VerifyOperation : public QObject {
    Q_OBJECT
public:
    explicit VerifyOperation(const Settings &settings, QObject *parent = nullptr);

    // finished() follows once, after run() returns unless the run cannot start.
    void run(Reporter &reporter);
    // Why the last run failed; empty after a success.
    const QString &failure() const { return failure_; }

signals:
    void finished(bool ok);

private:
    void fail(Reporter &reporter, const QString &reason);

    const Settings &settings_;
    QString failure_;
};

} // namespace sc
