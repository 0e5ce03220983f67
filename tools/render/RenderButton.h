#pragma once

#include "RenderOptions.h"

#include <QImage>

namespace vx {

// Renders one vxbutton as the options say: a new instance named options.name (or one loaded
// from a saved bag), the style, then the colours and the other properties given (check-box
// mode before Value), the saved bag if asked, then the drawing state and flags, and one
// RedrawButton. The result is the surface as ARGB32: alpha 0 outside the window region, 255
// inside. A bag that cannot be read, written or taken throws UsageError.
QImage RenderButton(const RenderOptions &options);

} // namespace vx
