#pragma once

#include "paint/Picture.h"

namespace vx {

// The gallery's picture: a 16 x 16 icon, a green disc with a white tick, transparent around
// the disc so that the face shows through.
Picture SampleIcon();

} // namespace vx
