#pragma once

#include <QByteArray>
#include <QString>

namespace vx {

// Writes data as the file at path, whole or not at all: a regular file is written beside its
// final name and renamed over it once everything is on disk, so a full disk leaves the
// earlier file (or none). A device or pipe (/dev/stdout) is written directly. False, with
// the reason in error, when any part of the writing fails.
bool WriteOutputFile(const QString &path, const QByteArray &data, QString *error);

} // namespace vx
