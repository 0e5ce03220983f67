#include "SampleIcon.h"

#include <QPainter>

namespace vx {

Picture SampleIcon() {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // No antialiasing: an icon's pixels are either opaque or transparent.
    painter.setPen(QColor(0, 100, 0));
    painter.setBrush(QColor(40, 170, 60));
    painter.drawEllipse(0, 0, 15, 15);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawPolyline(QPolygon({QPoint(4, 8), QPoint(7, 11), QPoint(12, 4)}));
    painter.end();
    return {image, PictureKind::Icon};
}

} // namespace vx
