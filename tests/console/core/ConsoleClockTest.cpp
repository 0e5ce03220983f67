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
}

TEST(ConsoleClockTest, ClockTextIsTwentyFourHour) {
    EXPECT_EQ(ConsoleClock::clockText(QDateTime(QDate(2026, 1, 1), QTime(18, 4, 5))),
              QStringLiteral("18:04:05"));
    EXPECT_EQ(ConsoleClock::clockText(QDateTime(QDate(2026, 1, 1), QTime(0, 0, 0))),
              QStringLiteral("00:00:00"));
}

} // namespace
} // namespace sc
