#pragma once

#include <QColor>
#include <QPushButton>

namespace vx {

// A push button that shows a colour as a swatch and lets the user pick another.
class ColorButton : public QPushButton {
    Q_OBJECT

public:
    ColorButton(const QColor &color, QWidget *parent = nullptr);

    QColor color() const { return color_; }
    void setColor(const QColor &color);

signals:
    void colorChanged(const QColor &color);

private:
    void pick();

    QColor color_;
};

} // namespace vx
