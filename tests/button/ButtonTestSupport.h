#pragma once

#include "paint/Picture.h"

#include <QImage>
#include <QString>
#include <ostream>

// Readable QStrings in test failures.
inline void PrintTo(const QString &text, std::ostream *os) {
    *os << '"' << text.toStdString() << '"';
}

namespace vx::test {

// A 3 x 2 opaque bitmap with a different colour in every pixel.
inline Picture sampleBitmap() {
    QImage image(3, 2, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(40 * x, 100 + 50 * y, 200));
    return {image, PictureKind::Bitmap};
}

// A 4 x 4 icon: red, with transparent corners.
inline Picture sampleIcon() {
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(qRgba(255, 0, 0, 255));
    for (const auto &[x, y] : {std::pair{0, 0}, {3, 0}, {0, 3}, {3, 3}})
        image.setPixel(x, y, qRgba(0, 0, 0, 0));
    return {image, PictureKind::Icon};
}

// Pictures compare by kind and pixels, whatever format the image decoded into.
inline bool samePicture(const Picture &a, const Picture &b) {
    return a.kind == b.kind && a.image.convertToFormat(QImage::Format_ARGB32) ==
                                   b.image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace vx::test
