#include "StylePainters.h"

#include "AmberGloss.h"
#include "ArcHighlight.h"
#include "BlueRim.h"
#include "Capsule.h"
#include "ClassicFamily.h"
#include "DeepGloss.h"
#include "DropShadow.h"
#include "GlassBlue.h"
#include "HoverFlat.h"
#include "SkyBlue.h"
#include "SoftGradient.h"
#include "ToolbarFlat.h"

#include <array>

namespace vx {

namespace {

// One entry per style value; an empty entry paints no face, like every value outside 0 to 14.
constexpr std::array<Painter, 15> kPainters{
    /* 0 Classic */ PaintClassicFamily,
    /* 1 Flat */ PaintClassicFamily,
    /* 2 BlueRim */ PaintBlueRim,
    /* 3 HoverFlat */ PaintHoverFlat,
    /* 4 GlassBlue */ PaintGlassBlue,
    /* 5 DropShadow */ PaintDropShadow,
    /* 6 SoftGradient */ PaintSoftGradient,
    /* 7 AmberGloss */ PaintAmberGloss,
    /* 8 SkyBlue */ PaintSkyBlue,
    /* 9 ToolbarFlat */ PaintToolbarFlat,
    /* 10 DeepGloss */ PaintDeepGloss,
    /* 11 PopUp */ PaintClassicFamily,
    /* 12 ThinPopUp */ PaintClassicFamily,
    /* 13 ArcHighlight */ PaintArcHighlight,
    /* 14 Capsule */ PaintCapsule,
};

} // namespace

Painter PainterForStyle(int style) {
    if (style < 0 || style >= static_cast<int>(kPainters.size()))
        return nullptr;
    return kPainters[static_cast<std::size_t>(style)];
}

} // namespace vx
