#include "ButtonRegion.h"

#include "ButtonStyle.h"

namespace vx {

namespace {

// The corner ellipse of a style with rounded corners, 0 for a plain rectangle.
int cornerSize(int style) {
    switch (static_cast<ButtonStyle>(style)) {
    case ButtonStyle::BlueRim:
    case ButtonStyle::HoverFlat:
    case ButtonStyle::GlassBlue:
    case ButtonStyle::SoftGradient:
    case ButtonStyle::SkyBlue:
    case ButtonStyle::ArcHighlight:
        return 3;
    case ButtonStyle::DeepGloss:
        return 4;
    case ButtonStyle::Capsule:
        return 9;
    default:
        return 0;
    }
}

} // namespace

Region ButtonRegion(int style, int clientWidth, int clientHeight, int scaleWidth, int scaleHeight) {
    const int corner = cornerSize(style);
    if (corner == 0)
        return Region::rectangle(0, 0, scaleWidth, scaleHeight);
    return Region::roundedRectangle(0, 0, clientWidth + 1, clientHeight + 1, corner, corner);
}

} // namespace vx
