#pragma once

#include "Colors.h"
#include "Picture.h"

#include <QString>

#include <cstdint>

namespace vx {

// The properties of a vxbutton, as the control keeps them and as a repaint sees them; the
// font is the widget's own. The defaults are what a repaint of a control that was never
// initialised or loaded sees; initNew and load set every one.
struct ButtonProperties {
    OleColor backColor = systemColor(COLOR_BTNFACE); // `BackColor`, as stored (translate it)
    int buttonStyle = 0;                             // `ButtonStyle`, any 32-bit value
    QString caption;                                 // `Caption`, "&" marking the access key
    int captionAlign = 1;                            // `CaptionAlign`: 0 left, 1 centre, 2 right
    bool checkBoxMode = false;                       // `CheckBoxMode`
    bool value = false;                              // `Value`: checked, in check-box mode
    bool enabled = true;                             // `Enabled`
    OleColor foreColor = systemColor(COLOR_BTNTEXT); // `ForeColor`, as stored (translate it)
    OleColor maskColor = 0;                          // `MaskColor`
    Picture mouseIcon;                               // `MouseIcon`
    std::int16_t mousePointer = 0;                   // `MousePointer`
    Picture picture;                                 // `Picture` (none when its image is null)
    int pictureAlign = 1;                            // `PictureAlign`, 0 to 8
    bool showFocusRect = true;                       // `ShowFocusRect`
    bool useMaskColor = false;                       // `UseMaskColor`

    bool operator==(const ButtonProperties &) const = default;
};

} // namespace vx
