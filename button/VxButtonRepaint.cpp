// VxButton's repaint and window region: where the widget meets the paint pipeline. The
// pipeline sees a snapshot of the control and its surface; what it writes back is kept here.

#include "VxButton.h"

#include "paint/ButtonRegion.h"
#include "paint/RedrawButton.h"

namespace vx {

void VxButton::RedrawButton() {
    PaintInputs inputs;
    inputs.buttonStyle = buttonStyle_;
    inputs.state = state_;
    inputs.checkBoxMode = checkBoxMode_;
    inputs.value = value_;
    inputs.enabled = enabled_;
    inputs.showFocusRect = showFocusRect_;
    inputs.backColor = backColor_;
    inputs.foreColor = foreColor_;
    inputs.userMode = site_->userMode();
    inputs.containerBackColor = site_->backColor();
    inputs.caption = caption_;
    inputs.font = font();
    inputs.captionAlign = captionAlign_;
    inputs.picture = picture_;
    inputs.pictureAlign = pictureAlign_;
    inputs.maskColor = maskColor_;
    inputs.useMaskColor = useMaskColor_;
    inputs.accessKeys = accessKeys_;

    // The surface has the widget's size (ScaleWidth x ScaleHeight), also before the widget has
    // been shown and told of its size.
    if (surface_.width() != width() || surface_.height() != height())
        surface_.resize(width(), height());
    PaintContext ctx(surface_, inputs);
    vx::RedrawButton(ctx);

    state_.clientWidth = ctx.width();
    state_.clientHeight = ctx.height();
    state_.drawingState = ctx.drawingState();
    state_.captionFocusRect = ctx.captionFocusRect();
    // A painter's caption colour replaces the property's value, as its own field.
    foreColor_ = ctx.foreColor();
    // A region the painter set is part of this repaint: redrawn announces both.
    if (ctx.windowRegion())
        setMask(ctx.windowRegion()->toQRegion());
    update();
    emit redrawn();
}

void VxButton::SetButtonRegion() {
    // Pixels outside the mask are neither shown nor hit by the mouse.
    setMask(ButtonRegion(buttonStyle_, state_.clientWidth, state_.clientHeight, width(), height())
                .toQRegion());
    emit regionChanged();
}

} // namespace vx
