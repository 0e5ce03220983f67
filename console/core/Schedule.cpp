/*
 * Decides which operations are due at each timer tick and when each runs next, from a fixed list
 * of daily or weekly entries. due remembers, per entry, the day it last fired, so ticks must go to
 * the same Schedule object; nextRuns only reads.
 */
#include "core/Schedule.h"

namespace sc {

QDateTime atTime(const QDateTime &like, const QDate &day, const QTime &time) {
    // Copying like keeps its time zone or offset; only the date and the time are replaced.
    QDateTime at = like;
    at.setDate(day);
    at.setTime(time);
    return at;
}

Schedule::Schedule(QList<Entry> entries, int graceSeconds)
    : entries_(std::move(entries)), lastRun_(entries_.size()), graceSeconds_(graceSeconds) {}

Schedule Schedule::daily() {
    return Schedule({{QTime(18, 4, 0), Operation::Backup}, {QTime(8, 15, 0), Operation::Repair}});
}

Schedule Schedule::forSettings(const Settings &settings) {
    QList<Entry> entries = daily().entries_;
    if (!settings.problems.contains(QStringLiteral("schedule/verify"))) {
        entries.append({settings.verifyAt.time, Operation::Verify, settings.verifyAt.dayOfWeek});
        if (settings.offsite.enabled())
            entries.append(
                {settings.verifyAt.time, Operation::OffsiteVerify, settings.verifyAt.dayOfWeek});
    }
    return Schedule(entries);
}

QList<std::pair<Operation, QDateTime>> Schedule::nextRuns(const QDateTime &now) const {
    QList<std::pair<Operation, QDateTime>> result;
    for (const Entry &entry : entries_)
        for (int daysAhead = 0; daysAhead <= 7; ++daysAhead) {
            const QDate day = now.date().addDays(daysAhead);
            const QDateTime at = atTime(now, day, entry.time);
            if (at > now && (!entry.dayOfWeek || day.dayOfWeek() == entry.dayOfWeek)) {
                result.append({entry.operation, at});
                break;
            }
        }
    return result;
}

QString Schedule::nextRunsText(const QDateTime &now) const {
    QStringList parts;
    for (const auto &[op, at] : nextRuns(now))
        parts.append(
            QStringLiteral("next %1 %2")
                .arg(operationName(op), at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    return parts.join(QStringLiteral(", "));
}

QList<Operation> Schedule::due(const QDateTime &now) {
    QList<Operation> result;
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        const QDate day = now.date();
        if (entries_[i].dayOfWeek && day.dayOfWeek() != entries_[i].dayOfWeek)
            continue;
        QDateTime at = now;
        at.setTime(entries_[i].time);
        // In milliseconds: whole seconds round toward zero, and 18:03:59.5 would count as on
        // time.
        const qint64 late = at.msecsTo(now);
        // With 60 seconds of grace and an entry at 18:04:00, a tick at 18:04:59.999 is due and one
        // at 18:05:00 is not; storing the day in lastRun_ stops a second tick that day from firing
        // again.
        if (late >= 0 && late < graceSeconds_ * qint64(1000) && lastRun_[i] != day) {
            lastRun_[i] = day;
            result.append(entries_[i].operation);
        }
    }
    return result;
}

} // namespace sc
