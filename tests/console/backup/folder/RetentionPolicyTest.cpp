/*
 * Checks planRetention against a table of cases. Each case lists backups by moment, with good and
 * pinned flags, and the moments expected to be removed. The test turns the backups into
 * RetentionCandidate entries and compares the names the plan marks for removal with the names of
 * the expected moments. everyDay builds runs of daily backups, newest first, and operator+ joins
 * runs, so one case can mix runs with different good flags.
 */
#include "backup/folder/RetentionPolicy.h"
#include "backup/folder/BackupStamp.h"

#include <QSet>
#include <gtest/gtest.h>

namespace sc {
namespace {

// good becomes the candidate's third field and pinned its fourth. A run built with good false
// stands for backups that still exist but fill no retention slot.
struct Backup {
    QDateTime at;
    bool good = true;
    bool pinned = false;
};

// Parses ISO 8601 text. Text that does not parse gives an invalid QDateTime rather than an error.
QDateTime at(const char *text) { return QDateTime::fromString(QLatin1String(text), Qt::ISODate); }

// One backup a day at 18:04, from the day of newest back, count days.
std::vector<Backup> everyDay(const char *newest, int count, bool good = true) {
    // i = 0 is the newest moment itself. For example, count 5 gives that moment and the same time
    // of day on each of the four days before it.
    std::vector<Backup> backups;
    for (int i = 0; i < count; ++i)
        backups.push_back({at(newest).addDays(-i), good});
    return backups;
}

// a is taken by value, so appending b never changes the caller's vector. The result keeps a's
// elements before b's.
std::vector<Backup> operator+(std::vector<Backup> a, const std::vector<Backup> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Candidates and expected removals are both named through this function, so the comparison is by
// file name and both sides change together.
QString nameAt(const QDateTime &moment) { return backupFileName(backupStamp(moment)); }

struct RetentionCase {
    const char *name;
    Settings::Retention policy; // enabled, days, weeks, months, min_verified
    std::vector<Backup> backups;
    std::vector<const char *> removed; // moments of the backups that go
    // Lets gtest print a case by its name instead of dumping the struct's bytes.
    friend void PrintTo(const RetentionCase &c, std::ostream *os) { *os << c.name; }
};

class RetentionCases : public ::testing::TestWithParam<RetentionCase> {};

TEST_P(RetentionCases, RemovesExactlyWhatNoRuleKeeps) {
    QList<RetentionCandidate> candidates;
    for (const Backup &b : GetParam().backups)
        candidates.append({nameAt(b.at), b.at, b.good, b.pinned});
    QSet<QString> expected;
    for (const char *moment : GetParam().removed)
        expected.insert(nameAt(at(moment)));

    const QList<RetentionDecision> decisions = planRetention(candidates, GetParam().policy);
    // There must be exactly as many decisions as candidates before removals are compared.
    ASSERT_EQ(decisions.size(), candidates.size());
    QSet<QString> removed;
    for (const RetentionDecision &d : decisions) {
        // A reason is required for kept backups as well as removed ones.
        EXPECT_FALSE(d.reason.isEmpty()) << d.name.toStdString();
        if (d.remove)
            removed.insert(d.name);
    }
    // Set comparison, so the order of decisions does not matter.
    EXPECT_EQ(removed, expected);
}

// Worked example, iso_weeks (days 1, weeks 2) over nine daily backups ending on a Sunday. The
// Sunday is kept by the day rule and as the newest of its week. The Sunday of the week before is
// kept as that week's newest. The other seven go. In last_good_ones_survive, the twenty bad ones
// stay, and min_verified 3 keeps the three newest good ones, so only the two oldest good ones are
// removed.
INSTANTIATE_TEST_SUITE_P(
    Sets, RetentionCases,
    ::testing::Values(
        RetentionCase{"newest_days",
                      {true, 3, 0, 0, 0},
                      everyDay("2026-12-13T18:04:00", 5),
                      {"2026-12-10T18:04:00", "2026-12-09T18:04:00"}},
        RetentionCase{"newest_of_a_day",
                      {true, 1, 0, 0, 0},
                      {{at("2026-12-13T09:00:00")}, {at("2026-12-13T18:04:00")}},
                      {"2026-12-13T09:00:00"}},
        // 2026-12-13 is a Sunday: 7..13 December is one ISO week, 30 November..6 December the
        // one before.
        RetentionCase{"iso_weeks",
                      {true, 1, 2, 0, 0},
                      everyDay("2026-12-13T18:04:00", 9),
                      {"2026-12-12T18:04:00", "2026-12-11T18:04:00", "2026-12-10T18:04:00",
                       "2026-12-09T18:04:00", "2026-12-08T18:04:00", "2026-12-07T18:04:00",
                       "2026-12-05T18:04:00"}},
        RetentionCase{"months",
                      {true, 0, 0, 2, 0},
                      {{at("2026-12-02T18:04:00")},
                       {at("2026-11-30T18:04:00")},
                       {at("2026-11-01T18:04:00")},
                       {at("2026-10-31T18:04:00")}},
                      {"2026-11-01T18:04:00", "2026-10-31T18:04:00"}},
        // BACKUP3011... sorts after BACKUP0212... by name but is older.
        RetentionCase{"by_time_not_by_name",
                      {true, 1, 0, 0, 0},
                      {{at("2026-11-30T18:04:00")}, {at("2026-12-02T18:04:00")}},
                      {"2026-11-30T18:04:00"}},
        RetentionCase{"pinned_stays",
                      {true, 1, 0, 0, 0},
                      {{at("2026-12-13T18:04:00")}, {at("2026-01-05T18:04:00"), true, true}},
                      {}},
        // A backup that no longer matches its manifest fills no slot and is not removed.
        RetentionCase{"changed_backups_stay_and_fill_no_slot",
                      {true, 2, 0, 0, 0},
                      everyDay("2026-12-13T18:04:00", 2, false) +
                          everyDay("2026-12-11T18:04:00", 3),
                      {"2026-12-09T18:04:00"}},
        // Twenty days of bad backups: the last good ones survive by min_verified.
        RetentionCase{"last_good_ones_survive",
                      {true, 1, 0, 0, 3},
                      everyDay("2026-12-13T18:04:00", 20, false) +
                          everyDay("2026-11-23T18:04:00", 5),
                      {"2026-11-20T18:04:00", "2026-11-19T18:04:00"}},
        RetentionCase{"min_verified_alone",
                      {true, 0, 0, 0, 2},
                      everyDay("2026-12-13T18:04:00", 4),
                      {"2026-12-11T18:04:00", "2026-12-10T18:04:00"}},
        RetentionCase{"fewer_than_min_verified_removes_nothing",
                      {true, 0, 0, 0, 3},
                      everyDay("2026-12-13T18:04:00", 3),
                      {}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace sc
