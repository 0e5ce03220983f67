#pragma once

#include <QDateTime>
#include <QString>

namespace sc {

// A moment as the status lines show it: the system locale's short date, a space, its long
// time.
QString generalDateText(const QDateTime &moment);

} // namespace sc
