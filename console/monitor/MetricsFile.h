#pragma once

#include <QString>

namespace sc {

// Replaces the file at path with text in one step (a temporary file in the same folder, then
// a rename), so that a reader such as the node exporter never sees half a file; mode 0644, and
// a symbolic link at path is refused. False, with the reason in error, when it cannot.
bool writeMetricsFile(const QString &path, const QString &text, QString *error);

} // namespace sc
