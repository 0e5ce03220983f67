#pragma once

#include "backup/RestoreOperation.h"
#include "backup/binlog/ArchiveReplay.h"
#include "backup/binlog/ReplayPlan.h"
#include "core/TimeSource.h"

#include <QObject>
#include <QString>

namespace sc {

struct Settings;

// The restore of the database as it was at a moment, or just before a transaction: the plan
// (ReplayPlan: the newest good backup before the target, the archive unbroken from it, its
// files checked against the index), the backup loaded as --run restore loads it (all its
// checks and refusals), then the archived transactions after the backup's GTID state up to the
// target replayed in one run of mariadb-binlog over all the files (temporary tables span
// files), only those of the database (its name rewritten to the target's), piped into the
// client with the console's account, the target's binary logging off for the session (the
// replay must not enter the archive again). The log tells what was replayed: files,
// transactions, the last GTID and its time.
class PointInTimeRestore : public QObject {
    Q_OBJECT
public:
    PointInTimeRestore(const Settings &settings, TimeSource now,
                       RestoreOperation::TableLister tables, QObject *parent = nullptr);

    // finished() follows once, possibly before run() returns.
    void run(const RestoreOperation::Request &request);
    void stop();

    // The backup the last run loaded (empty until picked), and why it failed.
    const QString &file() const { return restore_.file(); }
    const QString &failure() const { return reason_; }

signals:
    void finished(bool ok);

private:
    void planned(const std::optional<ReplayPlan> &plan, const QString &refusal);
    void replay();
    void replayed(bool ok, const QString &reason);
    void conclude(bool ok, const QString &reason);

    const Settings &settings_;
    const TimeSource now_;
    RestoreOperation restore_;
    RestoreOperation::Request request_;
    ReplayTarget target_;
    ReplayPlan plan_;
    ArchiveReplay replay_;
    bool stopped_ = false;
    QString reason_;
};

} // namespace sc
