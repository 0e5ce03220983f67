#include "CaptionLayout.h"

#include "Arithmetic.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace vx {

namespace {

// Worked out in 64 bits so that no intermediate sum wraps; only the results must fit in 32.
using Long = std::int64_t;

int narrow(Long value) {
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        throw PaintError();
    return static_cast<int>(value);
}

struct Layout {
    Long W, H, tw, th, pw, ph;
    Long px = 0, py = 0, cx = 0, cy = 0;

    void placeByPictureAlign(int pictureAlign) {
        const Long besideY = (H - ph) / 2;    // picture beside the caption
        const Long middleY = H / 2 - th / 2;  // caption in the middle
        const Long centreX = (W - pw) / 2;    // picture above, below or behind the caption
        const Long captionX = W / 2 - tw / 2; // caption centred
        const Long belowY = H / 2 + ph / 2 - th / 2 + 2;
        const Long aboveY = H / 2 - ph / 2 - th / 2 - 2;
        struct Place {
            Long px, py, cx, cy;
        };
        Place place{0, 0, 0, 0};
        switch (pictureAlign) {
        case 0: // at the left edge
            place = {4, besideY, std::max(W / 2 - tw / 2 + pw / 2, pw + 8), middleY};
            break;
        case 1: // left of the caption, the pair centred
            place = {std::max((W - (pw + tw)) / 2, Long{4}), besideY,
                     std::max(W / 2 - tw / 2 + pw / 2 + 3, pw + 8), middleY};
            break;
        case 2: // at the right edge
            place = {W - pw - 4, besideY, W - tw - 4 - pw, middleY};
            break;
        case 3: { // right of the caption, the pair centred
            const Long left = W / 2 - tw / 2 - pw / 2 - 3;
            place = {std::min((W - (pw - tw)) / 2, W - pw - 4), besideY,
                     left < 0 ? W - tw - 4 - pw : left, middleY};
            break;
        }
        case 4: // centred behind the caption
            place = {centreX, besideY, captionX, middleY};
            break;
        case 5: // at the top edge
            place = {centreX, 4, captionX, belowY};
            break;
        case 6: // above the caption, the pair centred
            place = {centreX, std::max((H - (ph + th)) / 2, Long{4}), captionX, belowY};
            break;
        case 7: // at the bottom edge
            place = {centreX, H - ph - 4, captionX, aboveY};
            break;
        case 8: // below the caption, the pair centred
            place = {centreX, std::min((H - (ph - th)) / 2, H - ph - 4), captionX, aboveY};
            break;
        default:
            break;
        }
        px = place.px;
        py = place.py;
        cx = place.cx;
        cy = place.cy;
    }

    // The control's surface has whole pixels, so its ScaleWidth is W and ScaleHeight is H.
    void keepPictureInBounds() {
        px = std::max(px, Long{1});
        py = std::max(py, Long{1});
        if (W < pw + px)
            pw = W - 8;
        if (H < ph + py)
            ph = H - 8;
    }

    void alignCaptionAlone(int captionAlign) {
        if (captionAlign == 0)
            cx = 4;
        else if (captionAlign == 1)
            cx = W / 2 - tw / 2;
        else if (captionAlign == 2)
            cx = W - tw - 4;
        px = 0;
        py = 0;
        cy = H / 2 - th / 2;
    }

    void alignCaptionBesidePicture(int captionAlign, int pictureAlign) {
        const bool between = pictureAlign >= 4 && pictureAlign <= 8;
        if (captionAlign == 0) {
            if (pictureAlign == 0) {
                cx = pw + 8;
            } else if (pictureAlign == 1) {
                cx = px + pw + 4;
            } else if (pictureAlign == 2) {
                cx = std::min(cx, Long{4});
            } else if (pictureAlign == 3) {
                px = tw + 4;
                cx = 4;
            } else if (between) {
                cx = 4;
            }
        } else if (captionAlign == 1) {
            if (pictureAlign == 2 && cx >= 0)
                cx = W / 2 - tw / 2;
        } else if (captionAlign == 2) {
            if (pictureAlign == 0) {
                cx = std::max(W - tw - 4, pw + 4);
            } else if (pictureAlign == 1) {
                cx = W - tw - 4;
                px = cx - pw - 4;
            } else if (pictureAlign == 2) {
                cx = W - tw - 4 - pw;
            } else if (between) {
                cx = W - tw - 4;
            }
        }
    }

    // The caption's rectangle with each side moved by `offset`.
    Rect captionRect(const Rect &offset) const {
        return {narrow(cx + offset.left), narrow(cy + offset.top), narrow(cx + tw + offset.right),
                narrow(cy + th + offset.bottom)};
    }
};

} // namespace

CaptionLayout LayOutCaptionAndPicture(const CaptionLayoutInputs &in) {
    Layout l{in.width, in.height, in.textWidth, in.textHeight, 0, 0};
    if (in.hasPicture)
        l.pw = in.pictureWidth, l.ph = in.pictureHeight;

    l.placeByPictureAlign(in.pictureAlign);
    l.keepPictureInBounds();
    if (in.hasPicture)
        l.alignCaptionBesidePicture(in.captionAlign, in.pictureAlign);
    else
        l.alignCaptionAlone(in.captionAlign);
    if (in.hasAccessKey)
        l.cx += 3;

    const bool pressed = in.drawingState == DrawingState::Pressed;
    const ContentOffset &offset = pressed ? in.offsets.pressed : in.offsets.normal;
    CaptionLayout out;
    out.captionRect = l.captionRect(offset.caption);
    out.pictureX = narrow(l.px + offset.picture);
    out.pictureY = narrow(l.py + offset.picture);
    out.pictureWidth = narrow(l.pw);
    out.pictureHeight = narrow(l.ph);
    if (!pressed && in.offsets.storesFocusRect)
        out.captionFocusRect = l.captionRect({-2, 0, 1, 1});
    return out;
}

} // namespace vx
