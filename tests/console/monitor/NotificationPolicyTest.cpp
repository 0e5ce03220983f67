#include "monitor/NotificationPolicy.h"
#include "core/RunHistory.h"

#include <gtest/gtest.h>

namespace sc {
namespace {

const QDateTime kDay1 = QDateTime(QDate(2026, 12, 1), QTime(18, 4, 30));

// One step of a run of the console: an outcome ("backup ok", "drill failed") at a time, or an
// age check ("check") at a time; and what is sent then: outcomes of the notifications, in
// turn, space-separated; "" for none.
struct Step {
    const char *what;
    int hoursAfterDay1;
    const char *sent = "";
};

struct PolicyCase {
    const char *name;
    Settings::Notify::When on;
    bool heartbeat;
    std::vector<Step> history; // remembered before, without a message
    std::vector<Step> steps;
};

void PrintTo(const PolicyCase &c, std::ostream *os) { *os << c.name; }

// A drill tries the newest backup of the journal.
RunRecord outcome(const QString &what, const QDateTime &time,
                  const QList<RunRecord> &journal = {}) {
    RunRecord r;
    r.time = time;
    r.operation = what.section(' ', 0, 0);
    r.event = RunRecord::Event::Outcome;
    r.ok = what.section(' ', 1) == QLatin1String("ok");
    if (!r.ok)
        r.reason = QStringLiteral("the server went away");
    r.durationMs = 1500;
    r.file = QStringLiteral("/srv/backup/BACKUP%1.sql")
                 .arg(time.toString(QStringLiteral("yyyyMMddHHmm00")));
    r.size = 1234;
    for (const RunRecord &earlier : journal)
        if (r.operation == QLatin1String("drill") && earlier.operation == QLatin1String("backup"))
            r.file = earlier.file;
    return r;
}

class Policy : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(Policy, SendsWhatTheSettingsAsk) {
    const PolicyCase &c = GetParam();
    Settings::Notify notify;
    notify.on = c.on;
    notify.heartbeat = c.heartbeat;
    NotificationPolicy policy(notify, 26, 50, QStringLiteral("db1"));
    QList<RunRecord> journal;
    for (const Step &step : c.history) {
        journal.append(
            outcome(QLatin1String(step.what), kDay1.addSecs(step.hoursAfterDay1 * 3600), journal));
        policy.remember(journal.last());
    }
    for (const Step &step : c.steps) {
        const QDateTime at = kDay1.addSecs(step.hoursAfterDay1 * 3600);
        QStringList sent;
        if (QLatin1String(step.what) == QLatin1String("check")) {
            const auto newest = RunHistory(journal).newestGoodBackup();
            if (const auto n = policy.checkAge(at, newest ? newest->time : QDateTime()))
                sent.append(n->outcome);
        } else {
            journal.append(outcome(QLatin1String(step.what), at, journal));
            for (const Notification &n : policy.take(journal.last()))
                sent.append(n.outcome);
        }
        EXPECT_EQ(sent.join(' '), QLatin1String(step.sent))
            << step.what << " at +" << step.hoursAfterDay1 << " h";
    }
}

using W = Settings::Notify::When;
INSTANTIATE_TEST_SUITE_P(
    Cases, Policy,
    ::testing::Values(
        PolicyCase{"failure_then_recovery",
                   W::Failure,
                   false,
                   {},
                   {{"backup ok", 0, ""},
                    {"backup failed", 24, "failed"},
                    {"backup failed", 48, "failed"},
                    {"repair ok", 49, ""},
                    {"backup ok", 50, "recovered"},
                    {"backup ok", 72, ""}}},
        // What the journal says at start counts: the first success after a restart recovers.
        PolicyCase{"recovery_after_a_failure_in_the_journal",
                   W::Failure,
                   false,
                   {{"drill failed", 0}},
                   {{"drill ok", 24, "recovered"}, {"drill ok", 48, ""}}},
        PolicyCase{"failed_drill", W::Failure, false, {}, {{"drill failed", 1, "failed"}}},
        PolicyCase{"always",
                   W::Always,
                   true,
                   {},
                   {{"repair ok", 0, "succeeded"},
                    {"backup ok", 1, "succeeded"},
                    {"backup failed", 24, "failed"},
                    {"backup ok", 25, "recovered"}}},
        PolicyCase{
            "never",
            W::Never,
            true,
            {},
            {{"backup failed", 0, ""}, {"backup ok", 1, ""}, {"check", 30, ""}, {"check", 60, ""}}},
        // One "all well" a day, after the backup; not for the other operations.
        PolicyCase{"heartbeat",
                   W::Failure,
                   true,
                   {{"backup ok", -24}},
                   {{"repair ok", 1, ""},
                    {"backup ok", 0, "all-well"},
                    {"backup ok", 2, ""},
                    {"backup ok", 24, "all-well"}}},
        PolicyCase{"heartbeat_not_twice_for_a_day_the_journal_has",
                   W::Failure,
                   true,
                   {{"backup ok", 0}},
                   {{"backup ok", 1, ""}, {"backup ok", 24, "all-well"}}},
        // Overdue: once past the warning age, once past the critical age, never every minute;
        // the next good backup ends the episode.
        PolicyCase{"overdue_episode",
                   W::Failure,
                   false,
                   {{"backup ok", 0}},
                   {{"check", 25, ""},
                    {"check", 26, ""},
                    {"check", 27, "warning"},
                    {"check", 28, ""},
                    {"check", 49, ""},
                    {"check", 51, "critical"},
                    {"check", 52, ""},
                    {"check", 200, ""},
                    {"backup ok", 201, "recovered"},
                    {"check", 202, ""},
                    {"check", 228, "warning"}}},
        PolicyCase{"overdue_straight_to_critical",
                   W::Failure,
                   false,
                   {{"backup ok", 0}},
                   {{"check", 60, "critical"}, {"check", 61, ""}}},
        // A failed backup and its recovery are one message each, not one more for the age.
        PolicyCase{"overdue_after_failures",
                   W::Failure,
                   false,
                   {{"backup ok", 0}},
                   {{"backup failed", 24, "failed"},
                    {"check", 27, "warning"},
                    {"backup ok", 30, "recovered"},
                    {"check", 31, ""}}},
        // No good backup known: the age counts from the first check.
        PolicyCase{"no_backup_known",
                   W::Failure,
                   false,
                   {},
                   {{"check", 0, ""}, {"check", 26, ""}, {"check", 27, "warning"}}},
        // A backup dated a year ahead (a clock problem) is not a fresh one: the age counts
        // from the first check, as with none.
        PolicyCase{"backup_dated_ahead_is_not_fresh",
                   W::Failure,
                   false,
                   {{"backup ok", 8760}},
                   {{"check", 0, ""}, {"check", 26, ""}, {"check", 27, "warning"}}},
        // A clock set back ends the episode quietly; forward again, it begins anew.
        PolicyCase{"clock_set_back",
                   W::Failure,
                   false,
                   {{"backup ok", 0}},
                   {{"check", 27, "warning"}, {"check", 2, ""}, {"check", 27, "warning"}}},
        // A drill that failed on the newest backup leaves the one before as the newest good.
        PolicyCase{"failed_drill_ages_the_backups",
                   W::Failure,
                   false,
                   {{"backup ok", 0}, {"backup ok", 24}},
                   {{"check", 30, ""}, {"drill failed", 31, "failed"}, {"check", 32, "warning"}}},
        // The journal's records of undeliverable notifications never notify.
        PolicyCase{"notify_records_are_quiet", W::Always, false, {}, {{"notify failed", 0, ""}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PolicyMessages, NameHostOperationReasonAndFile) {
    Settings::Notify notify;
    NotificationPolicy policy(notify, 26, 50, QStringLiteral("db1"));
    const RunRecord good = outcome(QStringLiteral("backup ok"), kDay1.addSecs(-3600));
    policy.remember(good);
    RunRecord failed = outcome(QStringLiteral("backup failed"), kDay1);
    failed.trigger = RunRecord::Trigger::CatchUp;
    const QList<Notification> sent = policy.take(failed);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].operation, QStringLiteral("backup"));
    EXPECT_EQ(sent[0].reason, QStringLiteral("the server went away"));
    EXPECT_EQ(sent[0].subject, QStringLiteral("[db1] backup failed"));
    EXPECT_EQ(sent[0].message,
              QStringLiteral("backup on db1 failed at 2026-12-01 18:04:30 (started by catch-up).\n"
                             "Reason: the server went away\n"
                             "File: /srv/backup/BACKUP20261201180400.sql\nSize: 1234 bytes\n"));

    const auto overdue = policy.checkAge(kDay1.addSecs(60 * 3600), good.time);
    ASSERT_TRUE(overdue);
    EXPECT_EQ(overdue->subject, QStringLiteral("[db1] CRITICAL: backup overdue"));
    EXPECT_EQ(overdue->outcome, QStringLiteral("critical"));
    EXPECT_EQ(overdue->reason,
              QStringLiteral("the newest good backup ended 2026-12-01 17:04:30 (61 hours ago)"));
    EXPECT_TRUE(overdue->message.contains(overdue->reason));
}

} // namespace
} // namespace sc
