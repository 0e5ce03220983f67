/*
 * Turns ticks into the clock text and scheduled runs. Each tick reads the time source once, so the
 * shown time, the due check and the jump test all use the same moment.
 */
#include "core/ConsoleClock.h"

#include "core/Operation.h"

#include <utility>

namespace sc {

ConsoleClock::ConsoleClock(Operations &operations, TimeSource now, QObject *parent)
    : QObject(parent), operations_(operations), now_(std::move(now)) {}

QString ConsoleClock::clockText(const QDateTime &moment) {
    return moment.time().toString(QStringLiteral("HH:mm:ss"));
}

void ConsoleClock::setSchedule(Schedule schedule) { schedule_ = std::move(schedule); }

void ConsoleClock::tick() {
    const QDateTime now = now_();
    emit timeShown(clockText(now));
    for (Operation op : schedule_.due(now))
        operations_.run(op, RunRecord::Trigger::Schedule);
    const QDateTime previous = std::exchange(lastTick_, now);
    // The first tick has no previous time and never reports a jump. With a grace of 60 s, ticks 61
    // s apart emit jumped.
    if (previous.isValid() && previous.msecsTo(now) > schedule_.graceSeconds() * qint64(1000))
        emit jumped(previous, now);
}

} // namespace sc
