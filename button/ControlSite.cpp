#include "ControlSite.h"

namespace vx {

ControlSite::~ControlSite() = default;

} // namespace vx
