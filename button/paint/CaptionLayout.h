#pragma once

#include "ButtonState.h"
#include "PaintStyle.h"
#include "Rect.h"

#include <optional>

namespace vx {

// What places the caption and the picture. Every measure is in whole pixels.
struct CaptionLayoutInputs {
    int width = 0;  // W, the client width
    int height = 0; // H, the client height
    // tw x th: the whole caption measured in the control's font, "&" characters included.
    int textWidth = 0;
    int textHeight = 0;
    // pw x ph; a control without a picture lays out as if it had an empty one of 0 x 0.
    bool hasPicture = false;
    int pictureWidth = 0;
    int pictureHeight = 0;
    int pictureAlign = 1; // `PictureAlign`, 0 to 8
    int captionAlign = 1; // `CaptionAlign`: 0 left, 1 centre, 2 right
    bool hasAccessKey = false;
    CaptionOffsets offsets{}; // the style's
    DrawingState drawingState = DrawingState::Normal;
};

struct CaptionLayout {
    // Where the picture goes and how big; the size may have been cut to the client size
    // less 8 pixels. Without a picture the origin is (0, 0).
    int pictureX = 0;
    int pictureY = 0;
    int pictureWidth = 0;
    int pictureHeight = 0;
    // Where the caption is drawn, pressed offsets included.
    Rect captionRect;
    // The caption focus rectangle the control keeps for a painter that draws it: set on a
    // pass that is not Pressed, of a style that stores one; otherwise the kept one stays.
    std::optional<Rect> captionFocusRect;
};

// The caption-and-picture layout:
// 1. the picture goes to one of nine places (`PictureAlign`), 4 pixels from the edges, and
//    the caption next to it;
// 2. the picture's origin is at least (1, 1); a picture wider or taller than the control is
//    cut to the client size less 8 pixels;
// 3. the caption goes left, centre or right (`CaptionAlign`) of what the picture leaves;
// 4. a caption with an access key moves 3 pixels right, for the "&" that is measured but
//    not drawn;
// 5. the style's offsets for the state move the caption and the picture.
// Divisions truncate toward zero, each term halved before the sum. A result outside 32 bits
// throws PaintError.
CaptionLayout LayOutCaptionAndPicture(const CaptionLayoutInputs &in);

} // namespace vx
