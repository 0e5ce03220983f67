#pragma once

#include <QImage>

namespace vx {

// How a picture is drawn: a bitmap is an opaque image; an icon is an image whose transparent
// pixels let the face show through.
enum class PictureKind { Bitmap, Icon };

// A picture as the control keeps it (`Picture`, `MouseIcon`). A null image is "none".
struct Picture {
    QImage image;
    PictureKind kind = PictureKind::Bitmap;

    bool isNone() const { return image.isNull(); }
    friend bool operator==(const Picture &, const Picture &) = default;
};

} // namespace vx
