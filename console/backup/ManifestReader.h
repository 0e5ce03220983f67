#pragma once

#include "backup/Manifest.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace sc {

// A manifest from its file's text, or nothing, with the reason in error, when the text is not
// a manifest the console wrote: not JSON, another format, a required field missing or of the
// wrong type (file, size, sha256, started, ended, compression).
std::optional<Manifest> readManifest(const QByteArray &text, QString *error);

} // namespace sc
