// VxButton's repaint and window region: where the widget meets the paint pipeline. The
// pipeline sees a snapshot of the control and its surface; what it writes back is kept here.

#include "VxButton.h"

#include "paint/ButtonRegion.h"
#include "paint/RedrawButton.h"
#include "styles/StyleTable.h"

namespace vx {

void VxButton::RedrawButton() {
    // Hidden by its container, the control is painted when it is shown again: a window's
    // hidden buttons cost nothing before its first paint.
    if (isHidden() && testAttribute(Qt::WA_WState_ExplicitShowHide)) {
        repaintPending_ = true;
        return;
    }
    repaintPending_ = false;
    PaintInputs inputs;
    static_cast<ButtonProperties &>(inputs) = properties_;
    inputs.style = StyleRowFor(properties_.buttonStyle).paint;
    inputs.state = state_;
    inputs.font = font();
    inputs.userMode = site_->userMode();
    inputs.containerBackColor = site_->backColor();
    inputs.accessKeys = accessKeys_;

    // The surface has the widget's size (ScaleWidth x ScaleHeight) in logical pixels at the
    // screen's scale, also before the widget has been shown and told of its size.
    const int scale = paintScale();
    if (surface_->logicalWidth() != width() || surface_->logicalHeight() != height() ||
        surface_->scale() != scale)
        surface_->resize(width(), height(), scale);
    PaintContext ctx(*surface_, inputs);
    vx::RedrawButton(ctx, LookCache::shared());

    state_.clientWidth = ctx.width();
    state_.clientHeight = ctx.height();
    state_.drawingState = ctx.drawingState();
    state_.captionFocusRect = ctx.captionFocusRect();
    // A painter's caption colour replaces the property's value.
    properties_.foreColor = ctx.foreColor();
    // A region the painter set is part of this repaint: redrawn announces both.
    if (ctx.windowRegion())
        setMask(ctx.windowRegion()->toQRegion());
    update();
    emit redrawn();
}

void VxButton::SetButtonRegion() {
    // Pixels outside the mask are neither shown nor hit by the mouse.
    const int corner = StyleRowFor(properties_.buttonStyle).paint.regionCorner;
    setMask(ButtonRegion(corner, state_.clientWidth, state_.clientHeight, width(), height())
                .toQRegion());
    emit regionChanged();
}

} // namespace vx
