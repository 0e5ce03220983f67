#pragma once

#include "core/RunRecord.h"

#include <QList>
#include <QString>

namespace sc {

// Removes the hidden partial files (dumps and manifests) in folder that a run which no longer
// lives left behind: files older than this process that no live run holds locked. One log
// line per file removed.
void removeLeftovers(const QString &folder);

// Removes the backups in folder that have no manifest and that the journal shows as the
// console's own failed runs: their name is the stamp of a backup run's start (or of the second
// after it) whose outcome was a failure. A failure at the manifest left them under their final
// name before the manifest was written first, and they would take the room of every later
// backup. One log line per file removed.
void removeFailedRunBackups(const QString &folder, const QList<RunRecord> &journal);

} // namespace sc
