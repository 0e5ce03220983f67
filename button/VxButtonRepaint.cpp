// VxButton's repaint and window region: where the widget meets the paint pipeline. The
// pipeline sees a snapshot of the control and its surface; what it writes back is kept here.

#include "VxButtonPrivate.h"

#include "paint/ButtonRegion.h"
#include "paint/RedrawButton.h"
#include "styles/StyleTable.h"

namespace vx {

void VxButton::RedrawButton() {
    VxButtonPrivate &d = *d_;
    // Hidden by its container, the control is painted when it is shown again: a window's
    // hidden buttons cost nothing before its first paint.
    if (isHidden() && testAttribute(Qt::WA_WState_ExplicitShowHide)) {
        d.repaintPending = true;
        return;
    }
    d.repaintPending = false;
    PaintInputs inputs;
    static_cast<ButtonProperties &>(inputs) = d.properties;
    inputs.style = StyleRowFor(d.properties.buttonStyle).paint;
    inputs.state = d.state;
    inputs.font = font();
    inputs.userMode = d.site->userMode();
    inputs.containerBackColor = d.site->backColor();
    inputs.accessKeys = d.accessKeys;

    // The surface has the widget's size (ScaleWidth x ScaleHeight) in logical pixels at the
    // screen's scale, also before the widget has been shown and told of its size.
    const int scale = d.paintScale();
    if (d.surface->logicalWidth() != width() || d.surface->logicalHeight() != height() ||
        d.surface->scale() != scale)
        d.surface->resize(width(), height(), scale);
    PaintContext ctx(*d.surface, inputs);
    vx::RedrawButton(ctx, LookCache::shared());

    d.state.clientWidth = ctx.width();
    d.state.clientHeight = ctx.height();
    d.state.drawingState = ctx.drawingState();
    d.state.captionFocusRect = ctx.captionFocusRect();
    // A painter's caption colour replaces the property's value.
    d.properties.foreColor = ctx.foreColor();
    // A region the painter set is part of this repaint: redrawn announces both.
    if (ctx.windowRegion())
        setMask(ctx.windowRegion()->toQRegion());
    update();
    emit redrawn();
}

void VxButtonPrivate::setButtonRegion() {
    // Pixels outside the mask are neither shown nor hit by the mouse.
    const int corner = StyleRowFor(properties.buttonStyle).paint.regionCorner;
    q.setMask(ButtonRegion(corner, state.clientWidth, state.clientHeight, q.width(), q.height())
                  .toQRegion());
    emit q.regionChanged();
}

} // namespace vx
