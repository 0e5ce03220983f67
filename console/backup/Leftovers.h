#pragma once

#include <QString>

namespace sc {

// Removes the hidden partial files (dumps and manifests) in folder that a run which no longer
// lives left behind: files older than this process that no live run holds locked. One log
// line per file removed.
void removeLeftovers(const QString &folder);

} // namespace sc
