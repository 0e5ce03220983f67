#include "PaintContext.h"

#include "ButtonRegion.h"

namespace vx {

PaintContext::PaintContext(Surface &surface, const PaintInputs &inputs)
    : surface(surface), in(inputs), width_(surface.width()), height_(surface.height()),
      drawingState_(inputs.state.drawingState), foreColor_(inputs.foreColor),
      captionFocusRect_(inputs.state.captionFocusRect) {}

void PaintContext::refreshClientSize() {
    width_ = surface.width();
    height_ = surface.height();
}

void PaintContext::setButtonRegion() {
    windowRegion_ =
        ButtonRegion(in.style.regionCorner, width_, height_, surface.width(), surface.height());
}

} // namespace vx
