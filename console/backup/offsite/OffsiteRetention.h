#pragma once

#include "backup/folder/RetentionPolicy.h"
#include "backup/offsite/OffsiteRecord.h"

#include <QList>
#include <QString>

namespace sc {

struct Settings;

// Which backups the remote keeps: planRetention over the backups it holds whole (the backup
// and its manifest recorded) with offsite/keep_*, a backup pinned in the backup folder kept;
// the newest whole backup is never removed, whatever the policy.
QList<RetentionDecision> planOffsiteRetention(const Settings &settings,
                                              const QList<OffsiteRecord> &records);

// What a removed backup leaves on the remote: the records of its files and their objects.
struct OffsiteRemovals {
    QStringList records;
    QStringList objects;
};
void addOffsiteRemovals(const QList<OffsiteRecord> &records, const QString &backup,
                        OffsiteRemovals &removals);

// Reads the records, plans, and removes (or, as a dry run, only tells) what the remote no
// longer keeps; a line per backup to log, each in said. What went wrong; empty when nothing
// did.
QString pruneOffsite(const Settings &settings, bool dryRun, QStringList *said);

} // namespace sc
