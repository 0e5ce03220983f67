/*
 * Maps a raw style number to its ButtonStyle and derives three things from it. The back colour
 * comes from a switch over the styles. ForeColor is white for DropShadow and the system
 * button-text colour for every other style. The focus rectangle is on only for Classic, Flat and
 * SoftGradient.
 */
#include "StyleColors.h"

#include "ButtonStyle.h"

namespace vx {

namespace {

std::optional<OleColor> styleBackColor(ButtonStyle style) {
    switch (style) {
    case ButtonStyle::Classic:
    case ButtonStyle::Flat:
    case ButtonStyle::SkyBlue:
    case ButtonStyle::ToolbarFlat:
    case ButtonStyle::PopUp:
    case ButtonStyle::ThinPopUp:
        return systemColor(COLOR_BTNFACE);
    case ButtonStyle::BlueRim:
        // Literal values are OLE colours returned as they are, without any translation.
        return 0xE7EBEC;
    case ButtonStyle::HoverFlat:
        return 0xECF1F1;
    case ButtonStyle::GlassBlue:
        return ShiftColor(0xD4D4D4, 0.06f);
    case ButtonStyle::DropShadow:
        return 0xAA6D00;
    case ButtonStyle::SoftGradient:
        return 0xE1D6D5;
    case ButtonStyle::AmberGloss:
    case ButtonStyle::DeepGloss:
        return 0xFFD1AD;
    case ButtonStyle::ArcHighlight:
    case ButtonStyle::Capsule:
        // These styles, like any number matching no case, fall out of the switch and keep the
        // control's own BackColor.
        break;
    }
    return std::nullopt;
}

} // namespace

StyleColors styleColors(int buttonStyle) {
    const auto style = static_cast<ButtonStyle>(buttonStyle);
    return {styleBackColor(style),
            style == ButtonStyle::DropShadow ? rgb(255, 255, 255) : systemColor(COLOR_BTNTEXT),
            style == ButtonStyle::Classic || style == ButtonStyle::Flat ||
                style == ButtonStyle::SoftGradient};
}

} // namespace vx
