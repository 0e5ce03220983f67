#pragma once

#include "backup/folder/Manifest.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace sc {

// The most a manifest may hold: it is small, a larger file is not one.
constexpr qint64 kManifestLimitBytes = 1 << 20;

// A manifest from its file's text, or nothing, with the reason in error, when the text is not
// a manifest the console wrote: larger than kManifestLimitBytes, not JSON, another format, a
// required field missing or of the wrong type (file, size, sha256, started, ended,
// compression; drill_due, verified and its result, objects, consistency, binary_log and
// accounts when present).
std::optional<Manifest> readManifest(const QByteArray &text, QString *error);

} // namespace sc
