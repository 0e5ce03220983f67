#include "MousePointer.h"

#include <QPixmap>
#include <array>

namespace vx {

namespace {

// Index: pointer code 1 to 15.
constexpr std::array<Qt::CursorShape, 15> kShapes = {
    Qt::ArrowCursor,     // 1 arrow
    Qt::CrossCursor,     // 2 cross
    Qt::IBeamCursor,     // 3 I-beam
    Qt::ArrowCursor,     // 4 icon: the arrow
    Qt::SizeAllCursor,   // 5 size (four arrows)
    Qt::SizeBDiagCursor, // 6 size NE-SW
    Qt::SizeVerCursor,   // 7 size N-S
    Qt::SizeFDiagCursor, // 8 size NW-SE
    Qt::SizeHorCursor,   // 9 size W-E
    Qt::UpArrowCursor,   // 10 up arrow
    Qt::WaitCursor,      // 11 hourglass
    Qt::ForbiddenCursor, // 12 no drop
    Qt::BusyCursor,      // 13 arrow and hourglass
    Qt::WhatsThisCursor, // 14 arrow and question mark
    Qt::SizeAllCursor,   // 15 size all
};

} // namespace

std::optional<QCursor> pointerCursor(qint16 code, const Picture &icon) {
    if (code == kCustomPointer && !icon.isNone())
        return QCursor(QPixmap::fromImage(icon.image));
    if (code >= 1 && code <= static_cast<int>(kShapes.size()))
        return QCursor(kShapes[static_cast<std::size_t>(code - 1)]);
    return std::nullopt;
}

} // namespace vx
