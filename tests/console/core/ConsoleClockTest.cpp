#include "core/ConsoleClock.h"
#include "console/core/RecordingOperations.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace sc {
namespace {

TEST(ConsoleClockTest, EachTickShowsTheTimeOnceAndRunsWhatIsDue) {
    test::RecordingOperations operations;
    QDateTime now(QDate(2021, 12, 19), QTime(18, 3, 59));
    ConsoleClock clock(operations, [&] { return now; });
    QSignalSpy shown(&clock, &ConsoleClock::timeShown);
    clock.tick();
    now = now.addSecs(1);
    clock.tick();
    clock.tick();
    ASSERT_EQ(shown.count(), 3);
    EXPECT_EQ(shown.at(0).at(0).toString(), QStringLiteral("18:03:59"));
    EXPECT_EQ(shown.at(1).at(0).toString(), QStringLiteral("18:04:00"));
    EXPECT_EQ(operations.runs, QList<Operation>{Operation::Backup});
    EXPECT_EQ(operations.triggers, QList<RunRecord::Trigger>{RunRecord::Trigger::Schedule});
}

// A gap between two ticks longer than the schedule's minute of grace is a jump of the clock
// (a suspend, a clock change), told with the time before and after; a late tick within the
// grace, or the clock going back, is not.
TEST(ConsoleClockTest, AForwardGapPastTheGraceIsAJump) {
    test::RecordingOperations operations;
    QDateTime now(QDate(2026, 12, 13), QTime(18, 2, 0));
    ConsoleClock clock(operations, [&] { return now; });
    QSignalSpy jumped(&clock, &ConsoleClock::jumped);
    clock.tick();
    for (const int seconds : {1, 60, -3600, 61}) {
        now = now.addSecs(seconds);
        clock.tick();
    }
    ASSERT_EQ(jumped.count(), 1);
    EXPECT_EQ(jumped.at(0).at(0).toDateTime(), QDateTime(QDate(2026, 12, 13), QTime(17, 3, 1)));
    EXPECT_EQ(jumped.at(0).at(1).toDateTime(), QDateTime(QDate(2026, 12, 13), QTime(17, 4, 2)));
    EXPECT_TRUE(operations.runs.isEmpty());
}

TEST(ConsoleClockTest, ClockTextIsTwentyFourHour) {
    EXPECT_EQ(ConsoleClock::clockText(QDateTime(QDate(2026, 1, 1), QTime(18, 4, 5))),
              QStringLiteral("18:04:05"));
    EXPECT_EQ(ConsoleClock::clockText(QDateTime(QDate(2026, 1, 1), QTime(0, 0, 0))),
              QStringLiteral("00:00:00"));
}

} // namespace
} // namespace sc
