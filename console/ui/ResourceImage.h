#pragma once

#include <QImage>
#include <QString>

namespace sc {

// An image of the window's own resources (or any file), read as the format its name says.
// An uncompressed 24-bit bitmap is taken straight from its rows: Qt's image reader would first
// look through every installed image plugin, half a millisecond before the window's first
// paint. Anything else goes through Qt's reader. An image that cannot be read is a null image
// and the reason in *error.
QImage readResourceImage(const QString &path, QString *error = nullptr);

} // namespace sc
