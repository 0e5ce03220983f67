#pragma once

#include "core/Schedule.h"
#include "core/TimeSource.h"

#include <QObject>

namespace sc {

class Operations;

// The clock and the schedule behind it: each tick takes the time once, shows it and starts
// what is due. Driven by the window's Timer2, or by a timer of its own without a window.
class ConsoleClock : public QObject {
    Q_OBJECT
public:
    ConsoleClock(Operations &operations, TimeSource now, QObject *parent = nullptr);

    // The clock text of a moment: "hh:mm:ss", 24-hour.
    static QString clockText(const QDateTime &moment);

    void setSchedule(Schedule schedule);

public slots:
    void tick();

signals:
    void timeShown(const QString &text);
    // The time moved forward between two ticks by more than the schedule's grace (a suspend,
    // a clock change): runs the schedule passed over are the catch-up's to find.
    void jumped(const QDateTime &from, const QDateTime &to);

private:
    Operations &operations_;
    TimeSource now_;
    Schedule schedule_ = Schedule::daily();
    QDateTime lastTick_;
};

} // namespace sc
