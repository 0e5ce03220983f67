#pragma once

#include <QDateTime>
#include <functional>

namespace sc {

// Where the console takes the time from; tests give their own.
using TimeSource = std::function<QDateTime()>;

// The system's local time: the program's TimeSource.
inline QDateTime systemNow() { return QDateTime::currentDateTime(); }

} // namespace sc
