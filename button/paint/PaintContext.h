#pragma once

#include "ButtonProperties.h"
#include "ButtonState.h"
#include "Colors.h"
#include "PaintStyle.h"
#include "Rect.h"
#include "Region.h"
#include "Surface.h"

#include <QFont>
#include <QString>

#include <optional>

namespace vx {

// What one repaint reads from the control, copied when the repaint starts: its properties,
// the facts of its style, its flags and drawing state, and what the widget and the container
// add.
struct PaintInputs : ButtonProperties {
    PaintStyle style;                       // selects the painter, the region and the offsets
    ButtonState state;                      // flags and drawing state (see below)
    QFont font;                             // `Font`, the widget's own
    bool userMode = true;                   // ambient `UserMode`: false in a form designer
    OleColor containerBackColor = 0xFFFFFF; // the container's ambient `BackColor`
    QString accessKeys;                     // the control's `AccessKeys`, from its caption

    bool operator==(const PaintInputs &) const = default;
};

// What a painter works with: the surface, the inputs, and the few things it may write back.
// A painter is a plain function `void PaintXxx(PaintContext &)`; it draws on `surface` with
// the primitives and never touches the widget.
//
//   surface            the control's own retained surface; its background colour and draw
//                      mode belong to the control and outlive the repaint (a painter may set
//                      both: setBackColor clears to the new colour)
//   in                 the read-only snapshot above; the six flags are in.state (mouseInside,
//                      leftButtonHeld, spaceHeld, hasFocus, isDefault, focusCuesVisible);
//                      its drawing state and client size are those the repaint started with
//   width(), height()  the client size W x H in logical pixels, as RedrawButton read it from
//                      the surface before the painter runs
//   clientRect()       (0, 0, W, H)
//   drawingState()     the state to paint: the stored one, or Pressed after the checked rule
//   foreColor()        `ForeColor` as the caption pass will use it; setForeColor writes the
//                      property back (the one style that sets its caption colour does so)
//   captionFocusRect() the caption focus rectangle stored by the previous caption pass
//                      (in.state.captionFocusRect); the caption pass stores a new one
//   windowRegion()     the region this repaint handed to the window, if it did
//
// When RedrawButton returns, the control keeps what was written back: client size, drawing
// state, ForeColor, caption focus rectangle and window region (also after a failed repaint:
// whatever was done before the failure stays done).
class PaintContext {
public:
    PaintContext(Surface &surface, const PaintInputs &inputs);

    Surface &surface;
    const PaintInputs in;

    int width() const { return width_; }
    int height() const { return height_; }
    Rect clientRect() const { return {0, 0, width_, height_}; }
    // Re-reads the client size from the surface, which has the control's logical size, and
    // stores it back into the control. RedrawButton does so before the painter runs.
    void refreshClientSize();

    DrawingState drawingState() const { return drawingState_; }
    // Only RedrawButton's checked rule stores a new state.
    void setDrawingState(DrawingState state) { drawingState_ = state; }

    OleColor foreColor() const { return foreColor_; }
    void setForeColor(OleColor color) { foreColor_ = color; }

    Rect captionFocusRect() const { return captionFocusRect_; }
    void setCaptionFocusRect(const Rect &rect) { captionFocusRect_ = rect; }

    // Shapes the window by the style's region corner and the client size (see ButtonRegion).
    void setButtonRegion();
    const std::optional<Region> &windowRegion() const { return windowRegion_; }

private:
    friend class LookCache; // hands over the write-backs of a kept look

    int width_;
    int height_;
    DrawingState drawingState_;
    OleColor foreColor_;
    Rect captionFocusRect_;
    std::optional<Region> windowRegion_;
};

} // namespace vx
