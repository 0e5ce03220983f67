#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace sc {

// A moment to restore to, as a person writes it: "YYYY-MM-DD HH:MM:SS[.ffffff]" followed by
// its UTC offset ("Z", "+01:00", "-05:30") or by nothing, for the console's local time zone.
// Nothing, with what is wrong in error, otherwise (a time that does not exist in the local
// zone, as in the hour skipped when clocks go forward, included).
std::optional<QDateTime> parsePointInTime(const QString &text, QString *error);

// The moment with its UTC offset, to the millisecond: "2026-12-13 11:00:00.000 +01:00".
QString pointInTimeText(const QDateTime &moment);

} // namespace sc
