#include "StyleTable.h"

#include "AmberGloss.h"
#include "ArcHighlight.h"
#include "BlueRim.h"
#include "ButtonStyle.h"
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

constexpr OleColor kFace = systemColor(COLOR_BTNFACE);
constexpr OleColor kText = systemColor(COLOR_BTNTEXT);
constexpr OleColor kWhiteText = rgb(255, 255, 255);
constexpr std::optional<OleColor> kKeepBackColor = std::nullopt;

// The caption and the picture stay where the layout puts them.
constexpr CaptionOffsets kInPlace{};
// Pressed, they sink one pixel right and down.
constexpr CaptionOffsets kSinkWhenPressed{.pressed = {1, {1, 1, 1, 1}}};
// The shadow sits right and below the face: raised, the content stands up and left of its
// place; pressed, it sinks into the shadow, the caption one pixel shorter than its text.
constexpr CaptionOffsets kByTheShadow{
    .normal = {-1, {-2, -2, -2, -2}}, .pressed = {2, {1, 2, 1, 1}}, .storesFocusRect = false};

// A row per style value. Columns: name; painter, window region corner, draws its own checked
// look, caption offsets; BackColor, ForeColor, ShowFocusRect.
constexpr std::array<StyleRow, kButtonStyleCount> kStyles{{
    {"Classic", {PaintClassic, 0, true, kSinkWhenPressed}, kFace, kText, true},
    {"Flat", {PaintFlat, 0, false, kSinkWhenPressed}, kFace, kText, true},
    {"BlueRim", {PaintBlueRim, 3, false, kInPlace}, rgb(236, 235, 231), kText, false},
    {"HoverFlat", {PaintHoverFlat, 3, true, kInPlace}, rgb(241, 241, 236), kText, false},
    {"GlassBlue", {PaintGlassBlue, 3, false, kInPlace}, rgb(227, 227, 227), kText, false},
    {"DropShadow", {PaintDropShadow, 0, false, kByTheShadow}, rgb(0, 109, 170), kWhiteText, false},
    {"SoftGradient", {PaintSoftGradient, 3, false, kInPlace}, rgb(213, 214, 225), kText, true},
    {"AmberGloss", {PaintAmberGloss, 0, false, kInPlace}, rgb(173, 209, 255), kText, false},
    {"SkyBlue", {PaintSkyBlue, 3, false, kSinkWhenPressed}, kFace, kText, false},
    {"ToolbarFlat", {PaintToolbarFlat, 0, true, kInPlace}, kFace, kText, false},
    {"DeepGloss", {PaintDeepGloss, 4, false, kInPlace}, rgb(173, 209, 255), kText, false},
    {"PopUp", {PaintPopUp, 0, false, kInPlace}, kFace, kText, false},
    {"ThinPopUp", {PaintThinPopUp, 0, false, kInPlace}, kFace, kText, false},
    {"ArcHighlight", {PaintArcHighlight, 3, false, kInPlace}, kKeepBackColor, kText, false},
    {"Capsule", {PaintCapsule, 9, false, kInPlace}, kKeepBackColor, kText, false},
}};

constexpr StyleRow kNoStyle{"", {}, kKeepBackColor, kText, false};

} // namespace

const StyleRow &StyleRowFor(int buttonStyle) {
    if (buttonStyle < 0 || buttonStyle >= kButtonStyleCount)
        return kNoStyle;
    return kStyles[static_cast<std::size_t>(buttonStyle)];
}

} // namespace vx
