#pragma once

#include "core/ConsoleClock.h"

#include <QObject>
#include <QString>

namespace sc {

class Reporter;
struct Settings;

// The backup: the dump tool writes the database into BACKUP<stamp>.sql in the backup folder.
// The dump goes to a hidden temporary file in that folder first and takes the final name only
// when the tool exited with status 0 and the dump ends with its completion line, so a file
// under the final name is always a whole dump. The console does not wait for the tool but
// learns how it went: lblm, the log and, on failure, a notice tell.
class BackupOperation : public QObject {
    Q_OBJECT
public:
    BackupOperation(const Settings &settings, TimeSource now, QObject *parent = nullptr);

    // Starts a backup; finished() follows once, possibly before run() returns. A second
    // start within the same second (the same file name) is refused.
    void run(Reporter &reporter);

signals:
    void finished(bool ok);

private:
    void fail(Reporter &reporter, const QString &reason, bool toolDidNotStart);

    const Settings &settings_;
    TimeSource now_;
    QString lastStamp_;
};

} // namespace sc
