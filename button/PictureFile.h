#pragma once

#include "paint/Picture.h"

#include <QString>

namespace vx {

// Reads a picture from a file in any format Qt's image readers know (PNG, BMP, ICO, ...).
// An image with an alpha channel becomes an icon, whose transparent pixels let the face show
// through; any other becomes an opaque bitmap. Sizes stay in pixels. A file that cannot be
// read gives no picture, and the reader's reason in *error.
Picture LoadPicture(const QString &path, QString *error = nullptr);

} // namespace vx
