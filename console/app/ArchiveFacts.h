#pragma once

#include "core/HealthCheck.h"

#include <optional>

namespace sc {

struct Settings;

// The archive's facts for the health check and the metrics, the server asked where its binary
// log stands (database layer) and the archive read (backup layer); none without an archive.
// Waits for the server: run it off the event loop in the window.
std::optional<ArchiveFacts> gatherArchiveFacts(const Settings &settings);

} // namespace sc
