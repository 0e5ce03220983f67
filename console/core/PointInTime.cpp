/*
 * Reads a point in time in several steps. A regular expression splits off the date and time, the
 * fraction and the offset, and the date and time are then checked with QDateTime::fromString. The
 * fraction is added as milliseconds. After that, either a fixed UTC offset is applied, or, with no
 * offset, the time is checked to exist in the local zone. pointInTimeText writes a moment back
 * with its offset.
 */
#include "core/PointInTime.h"

#include <QRegularExpression>

namespace sc {

std::optional<QDateTime> parsePointInTime(const QString &text, QString *error) {
    static const QRegularExpression form(QStringLiteral(
        "^(\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2})(?:\\.(\\d{1,6}))?(Z|[+-]\\d{2}:\\d{2})?$"));
    const QRegularExpressionMatch m = form.match(text);
    const QDateTime local =
        m.hasMatch() ? QDateTime::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                     : QDateTime();
    if (!local.isValid()) {
        *error = QStringLiteral("'%1' is not a time such as \"2026-12-13 10:59:59\", "
                                "\"2026-12-13 10:59:59.250\" or \"2026-12-13 10:59:59+01:00\"")
                     .arg(text);
        return std::nullopt;
    }
    // The fraction is cut to milliseconds: "25" becomes "250" (250 ms), "123456" becomes "123",
    // and no fraction gives "000" (0 ms).
    const int ms = m.captured(2).leftJustified(3, QLatin1Char('0')).left(3).toInt();
    QDateTime moment = local.addMSecs(ms);
    const QString offset = m.captured(3);
    if (!offset.isEmpty()) {
        const int hours = offset == QLatin1String("Z") ? 0 : offset.mid(1, 2).toInt();
        const int minutes = offset == QLatin1String("Z") ? 0 : offset.mid(4, 2).toInt();
        if (hours > 14 || minutes > 59) {
            *error = QStringLiteral("'%1': the UTC offset %2 is out of range").arg(text, offset);
            return std::nullopt;
        }
        const int sign = offset.startsWith(QLatin1Char('-')) ? -1 : 1;
        moment.setOffsetFromUtc(sign * (hours * 3600 + minutes * 60));
    } else if (moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) != m.captured(1)) {
        // Qt moves a time in a skipped hour; the person meant one that never was.
        *error = QStringLiteral("'%1' does not exist in the local time zone").arg(text);
        return std::nullopt;
    }
    return moment;
}

QString pointInTimeText(const QDateTime &moment) {
    const int offset = moment.offsetFromUtc();
    // An offset of -19800 gives 19800/3600 = 5 and 19800%3600/60 = 30, written as "-05:30". Zero
    // is written as "+00:00".
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz ")) +
           QStringLiteral("%1%2:%3")
               .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
               .arg(std::abs(offset) / 3600, 2, 10, QLatin1Char('0'))
               .arg(std::abs(offset) % 3600 / 60, 2, 10, QLatin1Char('0'));
}

} // namespace sc
