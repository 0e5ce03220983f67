#pragma once

#include <QByteArray>
#include <QDateTime>

namespace sc {

// When a process started, in clock ticks after boot (field 22 of /proc/PID/stat), as written
// there; empty when there is no such process. With its process number it names one process
// for good, as a number alone may be reused.
QByteArray processStartTicks(qint64 pid);

// When the running process started; an invalid moment when that cannot be read.
QDateTime processStartTime();

} // namespace sc
