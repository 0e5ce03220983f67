#pragma once

#include "core/Operation.h"
#include "core/Settings.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QTime>
#include <utility>

namespace sc {

// The schedule: daily entries and weekly ones. An operation is due on the first tick at or after
// its time, provided that tick comes within the grace period; it is due at most once for each day.
// So a second lost to timer drift does not lose the day's run, two ticks in one second do not start
// it twice, and a clock that jumps far past the time does not start it late.
// day at time, in the time zone (or offset) of like.
QDateTime atTime(const QDateTime &like, const QDate &day, const QTime &time);

class Schedule {
public:
    struct Entry {
        QTime time;
        Operation operation;
        int dayOfWeek = 0; // Qt::Monday .. Qt::Sunday for a weekly entry; 0: every day
    };

    explicit Schedule(QList<Entry> entries, int graceSeconds = 60);

    // The console's schedule: the backup at 18:04:00, the repair at 08:15:00.
    static Schedule daily();
    // The daily entries and the weekly check of the backup folder (schedule/verify); without
    // that check when its setting is wrong.
    static Schedule forSettings(const Settings &settings);

    // The operations due at this tick, in the order of the entries; each is marked as run
    // for its day.
    QList<Operation> due(const QDateTime &now);

    const QList<Entry> &entries() const { return entries_; }
    int graceSeconds() const { return graceSeconds_; }
    // When each entry runs next after now, in the order of the entries.
    QList<std::pair<Operation, QDateTime>> nextRuns(const QDateTime &now) const;
    // "next backup 2026-12-13 18:04:00, next repair 2026-12-14 08:15:00"
    QString nextRunsText(const QDateTime &now) const;

private:
    QList<Entry> entries_;
    QList<QDate> lastRun_; // per entry: the day it last ran
    int graceSeconds_;
};

} // namespace sc
