#pragma once

#include "VxButton.h"

#include <QImage>
#include <QWidget>

namespace vx::test {

// A shown window holding one new control of the given style and size at (10, 20).
struct ShownButton {
    QWidget widget;
    VxButton *button = new VxButton(&widget);

    ShownButton(int style, int width, int height) {
        widget.resize(300, 200);
        button->initNew();
        button->setGeometry(10, 20, width, height);
        button->setButtonStyle(style);
        widget.show();
    }
    // The RGB value the window shows at (x, y) of the control.
    QRgb shown(int x, int y) const { return button->grab().toImage().pixel(x, y) & 0xFFFFFF; }
};

} // namespace vx::test
