/*
 * Builds the window region: a plain rectangle of the widget's current size, or a rounded one sized
 * from the stored client size.
 */
#include "ButtonRegion.h"

namespace vx {

Region ButtonRegion(int corner, int clientWidth, int clientHeight, int scaleWidth,
                    int scaleHeight) {
    if (corner == 0)
        return Region::rectangle(0, 0, scaleWidth, scaleHeight);
    return Region::roundedRectangle(0, 0, clientWidth + 1, clientHeight + 1, corner, corner);
}

} // namespace vx
