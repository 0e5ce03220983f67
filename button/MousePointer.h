#pragma once

#include "paint/Picture.h"

#include <QCursor>
#include <optional>

namespace vx {

// `MousePointer` codes: 0 is the default pointer, 1 to 15 the standard shapes, 99 the custom
// pointer drawn from `MouseIcon`.
constexpr qint16 kDefaultPointer = 0;
constexpr qint16 kCustomPointer = 99;

// The cursor a pointer code shows, or none for the default pointer (the control then shows
// its container's cursor). Codes without a shape of their own, and 99 without an icon, show
// the default pointer.
std::optional<QCursor> pointerCursor(qint16 code, const Picture &icon);

} // namespace vx
