/*
 * Turns a Picture into a colour bitmap and a mask through one row-by-row conversion, then draws
 * them with StretchDib. An icon is drawn by ANDing the mask and XORing the colours; any picture
 * can instead be copied outright.
 */
#include "PictureBits.h"

#include <QRgb>

namespace vx {

namespace {

bool isTransparent(const Picture &picture, QRgb pixel) {
    // A bitmap is never transparent, whatever its alpha. For an icon, alpha 127 is transparent and
    // 128 is opaque.
    return picture.kind == PictureKind::Icon && qAlpha(pixel) < 128;
}

// One pass over the picture's pixels, top row first, each turned into a DIB pixel.
template <typename ToDibPixel>
Dib toDib(const Picture &picture, int bitCount, ToDibPixel toDibPixel) {
    // Converting to ARGB32 lets every scan line be read as QRgb values, whatever the source
    // format.
    const QImage image = picture.image.convertToFormat(QImage::Format_ARGB32);
    Dib dib(image.width(), image.height(), bitCount);
    for (int y = 0; y < image.height(); ++y) {
        const auto *pixels = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            dib.setPixel(x, y, toDibPixel(pixels[x]));
    }
    return dib;
}

} // namespace

Dib PictureColorBits(const Picture &picture, int bitCount) {
    return toDib(picture, bitCount, [&picture](QRgb pixel) -> std::uint32_t {
        // The mask drops alpha, leaving 0x00RRGGBB.
        return isTransparent(picture, pixel) ? 0 : pixel & 0x00FFFFFFu;
    });
}

Dib PictureMaskBits(const Picture &picture, int bitCount) {
    return toDib(picture, bitCount, [&picture](QRgb pixel) -> std::uint32_t {
        return isTransparent(picture, pixel) ? 0x00FFFFFFu : 0;
    });
}

void DrawIcon(Surface &surface, const Picture &icon, int x, int y, int width, int height) {
    // The order matters: the AND blackens opaque areas and keeps the face under white mask pixels.
    // The XOR then writes colours into the black areas, while its black transparent pixels change
    // nothing.
    StretchDib(surface, x, y, width, height, PictureMaskBits(icon, 32), RasterOp::SrcAnd);
    StretchDib(surface, x, y, width, height, PictureColorBits(icon, 32), RasterOp::SrcInvert);
}

void PaintPicture(Surface &surface, const Picture &picture, int x, int y, int width, int height) {
    StretchDib(surface, x, y, width, height, PictureColorBits(picture, 32), RasterOp::SrcCopy);
}

} // namespace vx
