/*
 * Table-driven checks of missedRuns. It takes the run journal, the catch-up entries built from the
 * settings, the current time, a grace and an optional time the clock jumped from, and must return
 * exactly the operations that were due and did not run. The helpers build journal records at fixed
 * times in one fixed zone. Repair is expected only when catchUp.repair is set.
 */
#include "core/CatchUp.h"
#include "support/TestSupport.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace sc {
namespace {

// A fixed offset of 3600 seconds keeps every time free of daylight-saving changes.
const QTimeZone kZone(3600);

QDateTime at(int day, const char *time) {
    return QDateTime(QDate(2026, 12, day), QTime::fromString(QLatin1String(time), "HH:mm:ss"),
                     kZone);
}

// The defaults describe a successful scheduled run. The operation is stored by its name string, as
// journal records keep it.
RunRecord run(Operation op, RunRecord::Event event, int day, const char *time, bool ok = true,
              RunRecord::Trigger trigger = RunRecord::Trigger::Schedule) {
    RunRecord r;
    r.operation = operationName(op);
    r.event = event;
    r.time = at(day, time);
    r.ok = ok;
    r.trigger = trigger;
    return r;
}
RunRecord success(Operation op, int day, const char *time) {
    return run(op, RunRecord::Event::Outcome, day, time);
}

struct CatchUpCase {
    const char *name;
    QList<RunRecord> journal;
    QDateTime now;
    // The time the clock was seen to jump from, when a jump happened.
    std::optional<QDateTime> jumpedFrom;
    bool repairToo; // schedule/catch_up_repair
    QList<Operation> missed;
};

void PrintTo(const CatchUpCase &c, std::ostream *os) { *os << c.name; }

class CatchUpTable : public ::testing::TestWithParam<CatchUpCase> {};

// With jumpedFrom set, only times crossed between it and now count. A jump from 18:03 to 20:00
// makes the 18:04 backup due. A jump from 20:00 to 21:00 leaves that day's failed 18:04 backup
// alone, although without a jump that failure is caught up.
TEST_P(CatchUpTable, RunsWhatTheJournalSaysWasMissed) {
    const CatchUpCase &c = GetParam();
    Settings settings;
    settings.catchUp.repair = c.repairToo;
    // 60 is the grace in seconds. With the backup due at 18:04:00, a start at 18:04:59 leaves it
    // to the schedule, while 18:05:00 counts it as missed.
    EXPECT_EQ(missedRuns(RunHistory(c.journal), catchUpEntries(settings), c.now, 60, c.jumpedFrom),
              c.missed);
}

using Op = Operation;
using Ev = RunRecord::Event;
// Both operations succeeded on the 12th, so what is due depends only on the 13th's times.
const QList<RunRecord> kBackedUpOn12 = {success(Op::Repair, 12, "08:16:10"),
                                        success(Op::Backup, 12, "18:05:30")};

// At 07:00 on the 13th the last due backup was the 12th's, so a success on the 11th leaves it
// missed. A failed scheduled outcome does not count, nor does a catch-up from before the due time.
// A button run after 18:04 counts, and so does a catch-up started after the due time, even if it
// failed. After a two-day outage each operation appears once, backup before repair. The list
// comparison is order-sensitive.
INSTANTIATE_TEST_SUITE_P(
    Journals, CatchUpTable,
    ::testing::Values(
        CatchUpCase{"FirstStartEmptyJournal", {}, at(13, "19:00:00"), {}, true, {}},
        CatchUpCase{"StartedBefore1804AfterYesterdaysBackup",
                    kBackedUpOn12,
                    at(13, "07:00:00"),
                    {},
                    false,
                    {}},
        CatchUpCase{"StartedBefore1804YesterdayMissed",
                    {success(Op::Backup, 11, "18:04:40")},
                    at(13, "07:00:00"),
                    {},
                    false,
                    {Op::Backup}},
        CatchUpCase{"StartedAfter1804WithoutTodaysBackup",
                    kBackedUpOn12,
                    at(13, "19:00:00"),
                    {},
                    false,
                    {Op::Backup}},
        CatchUpCase{"StartedAfter1804WithTodaysBackupByButton",
                    kBackedUpOn12 + QList{run(Op::Backup, Ev::Outcome, 13, "18:30:00", true,
                                              RunRecord::Trigger::Button)},
                    at(13, "19:00:00"),
                    {},
                    false,
                    {}},
        CatchUpCase{"TodaysScheduledBackupFailed",
                    kBackedUpOn12 + QList{run(Op::Backup, Ev::Outcome, 13, "18:04:09", false)},
                    at(13, "19:00:00"),
                    {},
                    false,
                    {Op::Backup}},
        CatchUpCase{"TwoDayOutageCatchesUpOnce",
                    {success(Op::Backup, 10, "18:04:40"), success(Op::Repair, 11, "08:15:30")},
                    at(13, "09:00:00"),
                    {},
                    true,
                    {Op::Backup, Op::Repair}},
        CatchUpCase{"RepairNotCaughtUpByDefault",
                    {success(Op::Backup, 12, "18:04:40"), success(Op::Repair, 11, "08:15:30")},
                    at(13, "09:00:00"),
                    {},
                    false,
                    {}},
        CatchUpCase{
            "WithinTheGraceTheScheduleRunsIt", kBackedUpOn12, at(13, "18:04:59"), {}, false, {}},
        CatchUpCase{"JustPastTheGrace", kBackedUpOn12, at(13, "18:05:00"), {}, false, {Op::Backup}},
        CatchUpCase{"OneCatchUpPerMissedRunEvenIfItFailed",
                    kBackedUpOn12 + QList{run(Op::Backup, Ev::Start, 13, "19:00:00", false,
                                              RunRecord::Trigger::CatchUp),
                                          run(Op::Backup, Ev::Outcome, 13, "19:00:02", false,
                                              RunRecord::Trigger::CatchUp)},
                    at(13, "19:30:00"),
                    {},
                    false,
                    {}},
        CatchUpCase{
            "AnOldCatchUpDoesNotStandInForTodays",
            {run(Op::Backup, Ev::Start, 12, "07:00:00", true, RunRecord::Trigger::CatchUp),
             run(Op::Backup, Ev::Outcome, 12, "07:03:00", true, RunRecord::Trigger::CatchUp)},
            at(13, "07:00:00"),
            {},
            false,
            {Op::Backup}},
        // A success dated ahead of now is a clock problem, not today's backup; within the
        // tolerance of five minutes it counts.
        CatchUpCase{"SuccessDatedAheadIsNoSuccess",
                    kBackedUpOn12 + QList{success(Op::Backup, 20, "18:04:40")},
                    at(13, "19:00:00"),
                    {},
                    false,
                    {Op::Backup}},
        CatchUpCase{"CatchUpStartDatedAheadIsNoCatchUp",
                    kBackedUpOn12 + QList{run(Op::Backup, Ev::Start, 20, "19:00:00", false,
                                              RunRecord::Trigger::CatchUp)},
                    at(13, "19:00:00"),
                    {},
                    false,
                    {Op::Backup}},
        CatchUpCase{"SuccessWithinTheClockTolerance",
                    kBackedUpOn12 + QList{success(Op::Backup, 13, "19:04:00")},
                    at(13, "19:00:00"),
                    {},
                    false,
                    {}},
        CatchUpCase{"ClockJumpOver1804WhileRunning",
                    kBackedUpOn12,
                    at(13, "20:00:00"),
                    at(13, "18:03:00"),
                    false,
                    {Op::Backup}},
        CatchUpCase{"ClockJumpNotOverAScheduledTime",
                    kBackedUpOn12 + QList{run(Op::Backup, Ev::Outcome, 13, "18:04:09", false)},
                    at(13, "21:00:00"),
                    at(13, "20:00:00"),
                    false,
                    {}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace sc
