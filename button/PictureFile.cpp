/*
 * Decodes one image file with QImageReader and converts it to a fixed 32-bit format: ARGB32 as an
 * icon when it has alpha, RGB32 as a bitmap otherwise.
 */
#include "PictureFile.h"

#include <QImageReader>

namespace vx {

Picture LoadPicture(const QString &path, QString *error) {
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull()) {
        if (error)
            *error = reader.errorString();
        return {};
    }
    if (image.hasAlphaChannel())
        return {image.convertToFormat(QImage::Format_ARGB32), PictureKind::Icon};
    return {image.convertToFormat(QImage::Format_RGB32), PictureKind::Bitmap};
}

} // namespace vx
