#pragma once

#include "core/HealthCheck.h"

#include <QDateTime>
#include <optional>

namespace sc {

struct Settings;
class GtidState;

// Whether an archive is kept: pitr/archive is not off and its folder exists.
bool archiveKept(const Settings &settings);

// The archive's facts for the health check and the metrics (see ArchiveFacts): none when
// pitr/archive is off or no archive was made. serverState: the server's @@gtid_binlog_pos,
// none (with why in serverProblem) when it could not be asked. Reads the archive's index and
// the file being written: run it off the event loop.
std::optional<ArchiveFacts> archiveStatus(const Settings &settings,
                                          const std::optional<GtidState> &serverState,
                                          const QString &serverProblem, const QDateTime &now);

} // namespace sc
