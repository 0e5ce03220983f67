/*
 * Renders a rectangle of a QImage as text, one legend character per pixel and one line per row, by
 * looking each pixel's RGB value up in the legend.
 */
#include "support/PixelArt.h"

namespace sc::test {

std::string PixelArt(const QImage &image, const PixelLegend &legend, QRect area) {
    if (area.isNull())
        area = image.rect();
    std::string text;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // Alpha is masked off on both sides, so a half-transparent pixel still matches its
            // colour; the first matching legend entry wins.
            const QRgb pixel = image.pixel(x, y) & 0xFFFFFF;
            char symbol = '?';
            for (const auto &[character, color] : legend) {
                if ((color & 0xFFFFFF) == pixel) {
                    symbol = character;
                    break;
                }
            }
            text += symbol;
        }
        text += '\n';
    }
    return text;
}

} // namespace sc::test
