#include "core/Schedule.h"

#include <gtest/gtest.h>

namespace sc {
namespace {

QDateTime at(const char *text) { return QDateTime::fromString(QLatin1String(text), Qt::ISODate); }

struct Case {
    const char *name;
    std::vector<const char *> ticks; // fed in order
    std::vector<Operation> started;  // everything due over all ticks
    friend void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }
};

class ScheduleCases : public ::testing::TestWithParam<Case> {};

TEST_P(ScheduleCases, StartsEachRunOnce) {
    Schedule schedule = Schedule::daily();
    std::vector<Operation> started;
    for (const char *tick : GetParam().ticks)
        for (Operation op : schedule.due(at(tick)))
            started.push_back(op);
    EXPECT_EQ(started, GetParam().started);
}

INSTANTIATE_TEST_SUITE_P(
    Ticks, ScheduleCases,
    ::testing::Values(
        Case{"exact_second", {"2026-12-12T18:03:59", "2026-12-12T18:04:00"}, {Operation::Backup}},
        Case{"skipped_second", {"2026-12-12T18:03:59", "2026-12-12T18:04:01"}, {Operation::Backup}},
        Case{"two_ticks_in_one_second",
             {"2026-12-12T18:04:00", "2026-12-12T18:04:00.900", "2026-12-12T18:04:01"},
             {Operation::Backup}},
        Case{"fraction_before_the_second",
             {"2026-12-12T18:03:59.001", "2026-12-12T18:03:59.999"},
             {}},
        Case{"fraction_after_the_second",
             {"2026-12-12T18:03:59.999", "2026-12-12T18:04:00.001"},
             {Operation::Backup}},
        Case{"last_fraction_of_the_grace", {"2026-12-12T18:04:59.999"}, {Operation::Backup}},
        Case{"repair_time", {"2026-12-12T08:14:59", "2026-12-12T08:15:00"}, {Operation::Repair}},
        Case{"midnight", {"2026-12-12T23:59:59", "2026-12-13T00:00:00"}, {}},
        Case{"jump_past_grace", {"2026-12-12T18:03:30", "2026-12-12T18:05:00"}, {}},
        Case{"late_within_grace",
             {"2026-12-12T18:03:30", "2026-12-12T18:04:59"},
             {Operation::Backup}},
        Case{"twelve_hour_trap", {"2026-12-12T06:04:00", "2026-12-12T20:15:00"}, {}},
        Case{"clock_set_back_same_day",
             {"2026-12-12T18:04:00", "2026-12-12T18:03:00", "2026-12-12T18:04:00"},
             {Operation::Backup}},
        Case{"next_day_runs_again",
             {"2026-12-12T18:04:00", "2026-12-13T18:04:00"},
             {Operation::Backup, Operation::Backup}},
        Case{"both_in_one_day",
             {"2026-12-12T08:15:00", "2026-12-12T12:00:00", "2026-12-12T18:04:00"},
             {Operation::Repair, Operation::Backup}}),
    [](const auto &info) { return std::string(info.param.name); });

// The weekly check of the backups runs on its day only, once, by the same rule as the daily
// entries; a wrong setting leaves it out.
TEST(WeeklySchedule, RunsOnItsDayOnly) {
    Settings settings;
    settings.verifyAt = {Qt::Sunday, QTime(3, 30)};
    Schedule schedule = Schedule::forSettings(settings);
    std::vector<Operation> started;
    // 2026-12-12 is a Saturday.
    for (const char *tick : {"2026-12-12T03:30:00", "2026-12-13T03:29:59", "2026-12-13T03:30:00",
                             "2026-12-13T03:30:01", "2026-12-14T03:30:00", "2026-12-20T03:30:30"})
        for (Operation op : schedule.due(at(tick)))
            started.push_back(op);
    EXPECT_EQ(started, (std::vector<Operation>{Operation::Verify, Operation::Verify}));

    settings.problems.insert(QStringLiteral("schedule/verify"), QStringLiteral("wrong"));
    Schedule without = Schedule::forSettings(settings);
    EXPECT_TRUE(without.due(at("2026-12-13T03:30:00")).isEmpty());
    EXPECT_EQ(without.due(at("2026-12-13T18:04:00")), QList<Operation>{Operation::Backup});
}

// With off-site copies the weekly check of the remote runs beside the check of the folder.
TEST(ScheduleTest, OffsiteVerifyRunsBesideVerify) {
    Settings settings;
    settings.offsite.remote = QStringLiteral("vault:backups");
    Schedule schedule = Schedule::forSettings(settings);
    EXPECT_EQ(schedule.due(at("2026-12-13T03:30:00")),
              (QList<Operation>{Operation::Verify, Operation::OffsiteVerify}));
    EXPECT_TRUE(schedule.due(at("2026-12-14T03:30:00")).isEmpty());
}

// The next run of each entry after a moment, in the order of the entries: today while its time
// is ahead, else its next day; the weekly entry on its day.
TEST(ScheduleTest, NextRunsAfterAMoment) {
    Settings settings;
    const Schedule schedule = Schedule::forSettings(settings);
    // 2026-12-13 is a Sunday: the weekly check is at 03:30 that day.
    EXPECT_EQ(schedule.nextRunsText(at("2026-12-13T03:29:59")),
              QStringLiteral("next backup 2026-12-13 18:04:00, next repair 2026-12-13 08:15:00, "
                             "next verify 2026-12-13 03:30:00"));
    EXPECT_EQ(schedule.nextRunsText(at("2026-12-13T18:04:00")),
              QStringLiteral("next backup 2026-12-14 18:04:00, next repair 2026-12-14 08:15:00, "
                             "next verify 2026-12-20 03:30:00"));
    EXPECT_EQ(Schedule::daily().nextRunsText(at("2026-12-31T23:59:59")),
              QStringLiteral("next backup 2027-01-01 18:04:00, next repair 2027-01-01 08:15:00"));
}

} // namespace
} // namespace sc
