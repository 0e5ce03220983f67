/*
 * Shows a colour as a 32 x 14 swatch beside its #rrggbb name. A click opens a colour dialog, and a
 * cancelled dialog changes nothing. setColor repaints and emits colorChanged only when the colour
 * really differs.
 */
#include "ColorButton.h"

#include <QColorDialog>
#include <QPixmap>

namespace vx {

ColorButton::ColorButton(const QColor &color, QWidget *parent) : QPushButton(parent) {
    setColor(color);
    connect(this, &QPushButton::clicked, this, &ColorButton::pick);
}

void ColorButton::setColor(const QColor &color) {
    if (color == color_)
        return;
    color_ = color;
    QPixmap swatch(32, 14);
    swatch.fill(color);
    setIcon(swatch);
    setIconSize(swatch.size());
    setText(color.name());
    emit colorChanged(color);
}

void ColorButton::pick() {
    const QColor chosen = QColorDialog::getColor(color_, this);
    if (chosen.isValid())
        setColor(chosen);
}

} // namespace vx
