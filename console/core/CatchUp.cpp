/*
 * Works out which scheduled runs to make up for. catchUpEntries keeps the daily schedule's backup
 * and repair entries that the settings allow. missedRuns finds each entry's latest due time and
 * checks it against the run history. Each missed operation is listed once.
 */
#include "core/CatchUp.h"

namespace sc {

namespace {

// The latest time of entry at or before now.
QDateTime mostRecent(const Schedule::Entry &entry, const QDateTime &now) {
    // Eight days, from today back to the same weekday a week ago, so a weekly entry whose time has
    // not come yet today still finds last week's: an entry for Monday 02:00, asked at Monday
    // 01:00, gives the previous Monday 02:00.
    for (int daysBack = 0; daysBack <= 7; ++daysBack) {
        const QDate day = now.date().addDays(-daysBack);
        if (entry.dayOfWeek && day.dayOfWeek() != entry.dayOfWeek)
            continue;
        const QDateTime at = atTime(now, day, entry.time);
        if (at <= now)
            return at;
    }
    return {};
}

} // namespace

QList<Operation> missedRuns(const RunHistory &history, const QList<Schedule::Entry> &entries,
                            const QDateTime &now, int graceSeconds,
                            std::optional<QDateTime> jumpedFrom) {
    QList<Operation> missed;
    if (history.isEmpty())
        return missed;
    for (const Schedule::Entry &entry : entries) {
        const QDateTime due = mostRecent(entry, now);
        const QString name = operationName(entry.operation);
        // A time within the grace is left to the schedule, and after a jump only times later than
        // jumpedFrom count.
        if (!due.isValid() || due.secsTo(now) < graceSeconds || (jumpedFrom && due <= *jumpedFrom))
            continue;
        // A record dated ahead of now is a clock problem, never a run that happened.
        if (history.succeededSince(name, due, now) ||
            history.startedSince(name, RunRecord::Trigger::CatchUp, due, now) ||
            missed.contains(entry.operation))
            continue;
        missed.append(entry.operation);
    }
    return missed;
}

QList<Schedule::Entry> catchUpEntries(const Settings &settings) {
    QList<Schedule::Entry> entries;
    const Schedule daily = Schedule::daily();
    for (const Schedule::Entry &entry : daily.entries())
        if ((entry.operation == Operation::Backup && settings.catchUp.backup) ||
            (entry.operation == Operation::Repair && settings.catchUp.repair))
            entries.append(entry);
    return entries;
}

} // namespace sc
