#pragma once

#include <QObject>
#include <cstdint>

namespace vx {

// Carries the style names into Qt's meta-object system: Designer's property editor, .ui files
// and style sheets name a style ("Capsule") instead of its number.
class ButtonStyles {
    Q_GADGET

public:
    // The looks a vxbutton can take. The `ButtonStyle` property itself is a plain 32-bit integer
    // that accepts any value; values outside these fifteen paint no face.
    enum class ButtonStyle : std::int32_t {
        Classic = 0,
        Flat = 1,
        BlueRim = 2,
        HoverFlat = 3,
        GlassBlue = 4,
        DropShadow = 5,
        SoftGradient = 6,
        AmberGloss = 7,
        SkyBlue = 8,
        ToolbarFlat = 9,
        DeepGloss = 10,
        PopUp = 11,
        ThinPopUp = 12,
        ArcHighlight = 13,
        Capsule = 14,
    };
    Q_ENUM(ButtonStyle)
};

using ButtonStyle = ButtonStyles::ButtonStyle;

constexpr int kButtonStyleCount = 15;

} // namespace vx
