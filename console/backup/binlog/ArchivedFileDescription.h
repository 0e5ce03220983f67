#pragma once

#include "backup/binlog/ArchiveIndex.h"

#include <QString>
#include <optional>

namespace sc {

// Makes the closed binary-log file at path durable (fsync, fileMode) and describes it for the
// archive's index from its content: size, SHA-256, GTID states and event times. Nothing, with
// why in problem, when it cannot be read; a file that is not a binary log, or ends with an event
// cut short, is described without transactions, with why in problem.
std::optional<ArchivedFile> describeArchivedFile(const QString &path, int fileMode,
                                                 QString *problem);

} // namespace sc
