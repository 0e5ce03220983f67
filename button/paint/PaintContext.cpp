/*
 * Builds a repaint's context: the write-back fields start from the input snapshot, and the client
 * size starts from the surface's logical size.
 */
#include "PaintContext.h"

#include "ButtonRegion.h"

namespace vx {

PaintContext::PaintContext(Surface &surface, const PaintInputs &inputs)
    : surface(surface), in(inputs), width_(surface.logicalWidth()),
      height_(surface.logicalHeight()), drawingState_(inputs.state.drawingState),
      foreColor_(inputs.foreColor), captionFocusRect_(inputs.state.captionFocusRect) {}

void PaintContext::refreshClientSize() {
    width_ = surface.logicalWidth();
    height_ = surface.logicalHeight();
}

void PaintContext::setButtonRegion() {
    // The stored client size and the surface's current logical size are passed separately.
    windowRegion_ = ButtonRegion(in.style.regionCorner, width_, height_, surface.logicalWidth(),
                                 surface.logicalHeight());
}

} // namespace vx
