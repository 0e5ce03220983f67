/*
 * Tests checkHealth, which turns settings, the run journal, free space and console facts, and
 * optional backup facts into a list of named checks. It also tests the helpers that rank and print
 * that list. The first five checks come in the order backup, drill, repair, space, console.
 * Further lines follow for locks, the binary log, the archive, off-site copies and undo records
 * when their facts or settings call for them. overallHealth picks the worst check, and healthText
 * and healthJson render the same list as lines and as JSON.
 */
#include "core/HealthCheck.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace sc {
namespace {

// Every journal time is counted back from this fixed moment, so ages in the texts come out as
// exact hours.
const QDateTime kNow(QDate(2026, 12, 13), QTime(12, 0), QTimeZone(3600));
// Decimal gigabytes, matching the "GB" in the texts: 2 * kGiB shows as 2.0 GB.
constexpr qint64 kGiB = 1'000'000'000;

// Builds an outcome record hoursAgo before kNow; a negative hoursAgo dates it after now. A failed
// record carries the reason "it broke", which several texts quote. Size defaults to -1.
RunRecord outcome(const char *operation, double hoursAgo, bool ok, const QString &file = {},
                  qint64 size = -1) {
    RunRecord r;
    r.operation = QLatin1String(operation);
    r.event = RunRecord::Event::Outcome;
    // Fractional hours become whole seconds: 3.75 h is 13500 s.
    r.time = kNow.addSecs(qint64(-hoursAgo * 3600));
    r.ok = ok;
    r.reason = ok ? QString() : QStringLiteral("it broke");
    r.file = file;
    r.size = size;
    return r;
}

const QString kOld = QStringLiteral("/b/BACKUP20261211180400.sql");
const QString kNew = QStringLiteral("/b/BACKUP20261212180400.sql");

struct HealthCase {
    const char *name;
    QList<RunRecord> journal;
    HealthFacts facts;
    const char *settings;   // extra INI text
    QList<Health> expected; // backup, drill, repair, space, console
    const char *says;       // in the text of the first check that is not OK
};

void PrintTo(const HealthCase &c, std::ostream *os) { *os << c.name; }

class HealthTable : public ::testing::TestWithParam<HealthCase> {};

TEST_P(HealthTable, EachCheckAndTheOverallCode) {
    const HealthCase &c = GetParam();
    QString error;
    // Every case shares backup/folder=/b, and the case's own INI text is appended after it.
    Settings settings = Settings::parse(QByteArray("[backup]\nfolder=/b\n") + c.settings,
                                        QStringLiteral("t.conf"), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // No BackupFacts are passed here, so only the five basic checks are expected.
    const QList<HealthCheck> checks = checkHealth(settings, RunHistory(c.journal), c.facts, kNow);
    QList<Health> got;
    for (const HealthCheck &check : checks)
        got.append(check.health);
    EXPECT_EQ(got, c.expected);

    // Each case has at most one check that is not OK: that one is the whole answer.
    Health expectedOverall = Health::Ok;
    // Taking the last non-OK entry is enough because each row has at most one.
    for (Health h : c.expected)
        if (h != Health::Ok)
            expectedOverall = h;
    EXPECT_EQ(overallHealth(checks), expectedOverall);
    // Only the first non-OK check's text must contain says; an all-OK row checks nothing here.
    for (const HealthCheck &check : checks)
        if (check.health != Health::Ok) {
            EXPECT_TRUE(check.text.contains(QLatin1String(c.says))) << check.text.toStdString();
            break;
        }

    // The text has one line per check; the JSON says the same.
    const QStringList lines = healthText(checks).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), checks.size());
    const QJsonObject json = QJsonDocument::fromJson(healthJson(checks)).object();
    EXPECT_EQ(json.value("code").toInt(), int(overallHealth(checks)));
    EXPECT_EQ(json.value("status").toString(), healthName(overallHealth(checks)));
    const QJsonArray array = json.value("checks").toArray();
    ASSERT_EQ(array.size(), checks.size());
    for (qsizetype i = 0; i < checks.size(); ++i) {
        const QJsonObject o = array[i].toObject();
        // Each text line must read "name STATUS: text" built from the JSON fields, so the two
        // renderings agree check by check.
        EXPECT_EQ(lines[i], QStringLiteral("%1 %2: %3")
                                .arg(o.value("name").toString(), o.value("status").toString(),
                                     o.value("text").toString()));
        EXPECT_EQ(o.value("code").toInt(), int(checks[i].health));
    }
}

// Plenty of free space and a running console: the baseline where the space and console checks are
// OK.
const HealthFacts kWell{100 * kGiB, QStringLiteral("process 42 (server-console) on host")};
// kNew, 18 h old and 2 GB, is the newest good backup, and the repair 3.75 h ago is fresh. kOld, 30
// h old and 1 GB, becomes the newest good one when kNew's drill fails.
const QList<RunRecord> kFresh = {outcome("backup", 30, true, kOld, kGiB),
                                 outcome("repair", 3.75, true),
                                 outcome("backup", 18, true, kNew, 2 * kGiB)};

using H = Health;
// With the default thresholds, a backup 27 h old warns, 51 h is critical, and a repair 28 h old
// warns; a failed backup 2 h ago does not count. Against a 2 GB newest backup, 2 GB minus one byte
// free is critical and 2.1 GB, short of the margin, warns; -1 free bytes is Unknown. A failed
// drill of kNew leaves kOld at 30 h, hence the backup warning. A threshold that is not a number
// makes the backup check Unknown.
INSTANTIATE_TEST_SUITE_P(
    Cases, HealthTable,
    ::testing::Values(
        HealthCase{"Fresh", kFresh, kWell, "", {H::Ok, H::Ok, H::Ok, H::Ok, H::Ok}, ""},
        HealthCase{"BackupPastWarning",
                   {outcome("backup", 27, true, kNew, kGiB), outcome("repair", 3, true)},
                   kWell,
                   "",
                   {H::Warning, H::Ok, H::Ok, H::Ok, H::Ok},
                   "(27 h ago)"},
        HealthCase{"BackupPastCritical",
                   {outcome("backup", 51, true, kNew, kGiB), outcome("backup", 2, false)},
                   kWell,
                   "",
                   {H::Critical, H::Ok, H::Ok, H::Ok, H::Ok},
                   "(51 h ago)"},
        HealthCase{"ThresholdsFromTheSettings",
                   {outcome("backup", 5, true, kNew, kGiB)},
                   kWell,
                   "[alert]\nbackup_warning_hours=4\nbackup_critical_hours=6\n",
                   {H::Warning, H::Ok, H::Ok, H::Ok, H::Ok},
                   "(5 h ago)"},
        HealthCase{"NoBackupAtAll",
                   {},
                   kWell,
                   "",
                   {H::Critical, H::Ok, H::Ok, H::Ok, H::Ok},
                   "no good backup"},
        HealthCase{"OnlyFailedBackups",
                   {outcome("backup", 2, false)},
                   kWell,
                   "",
                   {H::Critical, H::Ok, H::Ok, H::Ok, H::Ok},
                   "no good backup"},
        // The newest backup did not restore: the one before it is the newest good one.
        HealthCase{"FailedDrillOfTheNewestBackup",
                   kFresh + QList{outcome("drill", 1, false, kNew)},
                   kWell,
                   "",
                   {H::Warning, H::Critical, H::Ok, H::Ok, H::Ok},
                   "(30 h ago)"},
        HealthCase{"GoodDrill",
                   kFresh + QList{outcome("drill", 1, true, kNew)},
                   kWell,
                   "",
                   {H::Ok, H::Ok, H::Ok, H::Ok, H::Ok},
                   ""},
        HealthCase{"FailedRepair",
                   kFresh + QList{outcome("repair", 1, false)},
                   kWell,
                   "",
                   {H::Ok, H::Ok, H::Warning, H::Ok, H::Ok},
                   "it broke"},
        HealthCase{"OldRepair",
                   {outcome("backup", 1, true, kNew, kGiB), outcome("repair", 28, true)},
                   kWell,
                   "",
                   {H::Ok, H::Ok, H::Warning, H::Ok, H::Ok},
                   "(28 h ago)"},
        HealthCase{"LessSpaceThanTheNextBackup",
                   kFresh,
                   {2 * kGiB - 1, kWell.console},
                   "",
                   {H::Ok, H::Ok, H::Ok, H::Critical, H::Ok},
                   "next backup about 2.0 GB"},
        HealthCase{"SpaceWithoutTheMargin",
                   kFresh,
                   {2 * kGiB + kGiB / 10, kWell.console},
                   "",
                   {H::Ok, H::Ok, H::Ok, H::Warning, H::Ok},
                   "2.1 GB free in /b"},
        HealthCase{"SpaceUnreadable",
                   kFresh,
                   {-1, kWell.console},
                   "",
                   {H::Ok, H::Ok, H::Ok, H::Unknown, H::Ok},
                   "cannot read the free space of /b"},
        HealthCase{"NoConsole",
                   kFresh,
                   {kWell.freeBytes, {}},
                   "",
                   {H::Ok, H::Ok, H::Ok, H::Ok, H::Warning},
                   "no console is running"},
        HealthCase{"ThresholdNotANumber",
                   kFresh,
                   kWell,
                   "[alert]\nbackup_warning_hours=soon\n",
                   {H::Unknown, H::Ok, H::Ok, H::Ok, H::Ok},
                   "alert/backup_warning_hours='soon' is not a whole number"}),
    [](const auto &info) { return std::string(info.param.name); });

// Critical outranks warning, which outranks unknown.
TEST(HealthCheckTest, TheWorstCheckDecides) {
    // Builds checks that differ only in health, so the ranking is tested on its own; an empty list
    // is OK.
    const auto of = [](QList<Health> healths) {
        QList<HealthCheck> checks;
        for (Health h : healths)
            checks.append({QStringLiteral("x"), h, {}});
        return overallHealth(checks);
    };
    EXPECT_EQ(of({}), Health::Ok);
    EXPECT_EQ(of({Health::Ok, Health::Unknown}), Health::Unknown);
    EXPECT_EQ(of({Health::Unknown, Health::Warning, Health::Ok}), Health::Warning);
    EXPECT_EQ(of({Health::Warning, Health::Unknown}), Health::Warning);
    EXPECT_EQ(of({Health::Critical, Health::Unknown, Health::Warning}), Health::Critical);
}

// Records and manifests dated ahead of now (beyond five minutes) are a clock problem: a
// warning at least, never a fresh backup, never a negative age.
TEST(HealthCheckTest, WhatIsDatedAheadIsAClockProblemNeverFresh) {
    QString error;
    const Settings settings = Settings::parse("[backup]\nfolder=/b\n", "t.conf", &error);
    const QString ahead = QStringLiteral("/b/BACKUP20271213180400.sql");
    struct Case {
        const char *name;
        QList<RunRecord> journal;
        QMap<QString, QDateTime> manifests;
        Health backup;
        const char *says;
    };
    // -8759 h is about a year ahead; that lone success is set aside, so only failures remain and
    // the check finds no good backup. -0.08 h is 288 s ahead, within the five minutes, so it still
    // counts and shows as 0 h ago.
    const Case cases[] = {
        // One backup made with the clock a year ahead, then three failed backups.
        {"success_a_year_ahead",
         {outcome("backup", -8759, true, ahead, kGiB), outcome("backup", 48, false),
          outcome("backup", 24, false), outcome("backup", 1, false)},
         {},
         Health::Critical,
         "no good backup"},
        {"fresh_backup_and_a_repair_ahead",
         kFresh + QList{outcome("repair", -30, true)},
         {},
         Health::Warning,
         "clock problem: 1 journal record(s) dated after now"},
        {"manifest_ahead",
         kFresh,
         {{QStringLiteral("BACKUP20271213180400.sql"), kNow.addDays(365)}},
         Health::Warning,
         "the manifest of BACKUP20271213180400.sql dated 2027-12-13"},
        {"within_the_tolerance",
         {outcome("backup", -0.08, true, kNew, kGiB)},
         {},
         Health::Ok,
         "(0 h ago)"},
    };
    for (const Case &c : cases) {
        BackupFacts backups;
        backups.manifestTimes = c.manifests;
        const QList<HealthCheck> checks =
            checkHealth(settings, RunHistory(c.journal), kWell, kNow, backups);
        EXPECT_EQ(checks[0].health, c.backup) << c.name << ": " << checks[0].text.toStdString();
        EXPECT_TRUE(checks[0].text.contains(QLatin1String(c.says)))
            << c.name << ": " << checks[0].text.toStdString();
        // In these cases the backup check is non-OK exactly when its text names a clock problem.
        // That includes the critical case, which also says there is no good backup.
        EXPECT_EQ(checks[0].health != Health::Ok, checks[0].text.contains("clock problem"))
            << c.name;
        // A negative age would print as "(-", and none may appear.
        EXPECT_FALSE(healthText(checks).contains("(-"))
            << c.name << ": " << healthText(checks).toStdString();
        // A backup file dated ahead must not be named in the backup check.
        EXPECT_FALSE(checks[0].text.contains(ahead)) << c.name;
    }
}

// Where a drill is due, a backup is good once it passed; a backup that is gone is never named;
// backups whose drill has no result are named by the drill check, a warning unless a drill
// runs.
TEST(HealthCheckTest, GoodMeansItIsThereAndItsDrillPassed) {
    QString error;
    const Settings settings = Settings::parse("[backup]\nfolder=/b\n", "t.conf", &error);
    // kOld passed its drill; kNew, newer, has no drill result.
    const QList<RunRecord> journal = {outcome("backup", 30, true, kOld, kGiB),
                                      outcome("drill", 29.5, true, kOld),
                                      outcome("backup", 6, true, kNew, kGiB)};
    struct Case {
        const char *name;
        QStringList gone;
        QString drill;
        QList<Health> expected; // backup, drill
        const char *backupSays;
        const char *drillSays;
    };
    // With kNew undrilled, kOld at 30 h is the newest good backup, a warning. A drill under way
    // turns only the drill check OK. Pruning kOld leaves no good backup, which is critical, and
    // the pruned name must appear nowhere.
    const Case cases[] = {
        {"not_drilled",
         {},
         {},
         {Health::Warning, Health::Warning},
         "newest good backup "
         "/b/BACKUP20261211180400.sql",
         "not drilled"},
        {"drill_under_way",
         {},
         QStringLiteral("process 7 (server-console) on host"),
         {Health::Warning, Health::Ok},
         "(30 h ago)",
         "drill under way (process 7"},
        {"the_drilled_one_pruned",
         {kOld},
         {},
         {Health::Critical, Health::Warning},
         "no good backup",
         "not drilled"},
    };
    for (const Case &c : cases) {
        BackupFacts backups;
        backups.drill = c.drill;
        backups.undrilled = {kNew};
        // kNew is treated as unusable in every case, and a file in gone as pruned, so only kOld
        // can be the good backup.
        backups.usable = [&c](const QString &file) {
            return !c.gone.contains(file) && file != kNew;
        };
        const QList<HealthCheck> checks =
            checkHealth(settings, RunHistory(journal), kWell, kNow, backups);
        EXPECT_EQ((QList{checks[0].health, checks[1].health}), c.expected) << c.name;
        EXPECT_TRUE(checks[0].text.contains(QLatin1String(c.backupSays)))
            << c.name << ": " << checks[0].text.toStdString();
        EXPECT_TRUE(checks[1].text.contains(QLatin1String(c.drillSays)))
            << c.name << ": " << checks[1].text.toStdString();
        // The drill check names the undrilled kNew in every case.
        EXPECT_TRUE(checks[1].text.contains(kNew)) << c.name;
        for (const QString &file : c.gone)
            EXPECT_FALSE(healthText(checks).contains(file)) << c.name;
    }
}

// Default Settings have no backup folder; the fourth check, space, reports it as critical, and so
// does the whole.
TEST(HealthCheckTest, NoBackupFolderIsCritical) {
    const Settings settings;
    const QList<HealthCheck> checks = checkHealth(settings, RunHistory(kFresh), kWell, kNow);
    EXPECT_EQ(checks[3].health, Health::Critical);
    EXPECT_TRUE(checks[3].text.contains(QLatin1String("backup/folder")))
        << checks[3].text.toStdString();
    EXPECT_EQ(overallHealth(checks), Health::Critical);
}

// The undo records kept are counted, and said only when there are some.
TEST(HealthCheckTest, TheUndoRecordsAreCounted) {
    QString error;
    const Settings settings =
        Settings::parse("[backup]\nfolder=/b\n[undo]\nkeep_days=7\n", "t.conf", &error);
    HealthFacts facts = kWell;
    // Collects the text of any check named undo; with kWell's facts as they are, none appears.
    const auto undoLines = [&] {
        QStringList lines;
        for (const HealthCheck &check : checkHealth(settings, RunHistory(kFresh), facts, kNow))
            if (check.name == QLatin1String("undo"))
                lines.append(healthText({check}));
        return lines;
    };
    EXPECT_TRUE(undoLines().isEmpty());
    facts.undoRecords = 3;
    facts.undoRecordsNotUndone = 1;
    // The line gives both counts and takes keep_days from the settings; the overall health stays
    // OK.
    EXPECT_EQ(undoLines(), QStringList{"undo OK: 3 undo records of the stock reset, clean-up and "
                                       "lab restore are kept (undo/keep_days 7), 1 of them not "
                                       "undone; --run undo --list lists them\n"});
    EXPECT_EQ(overallHealth(checkHealth(settings, RunHistory(kFresh), facts, kNow)), Health::Ok);
}

// What the newest backup's manifest says of its dump: a warning naming the tables that made it
// lock, one information line when the server writes no binary log, nothing when neither holds
// or the manifest does not say.
TEST(HealthCheckTest, TheNewestBackupsLocksAndBinaryLogAreSaid) {
    QString error;
    const Settings settings = Settings::parse("[backup]\nfolder=/b\n", "t.conf", &error);
    struct Case {
        const char *name;
        QStringList lockedBy;
        std::optional<bool> binaryLog;
        QStringList says; // "name STATUS: text" of the lines after the five checks
    };
    const Case cases[] = {
        {"snapshot_and_binary_log", {}, true, {}},
        {"manifest_does_not_say", {}, std::nullopt, {}},
        {"locked",
         {QStringLiteral("labcache"), QStringLiteral("stocklog")},
         true,
         {QStringLiteral("consistency WARNING: the newest backup locked the database's tables "
                         "for its whole dump, holding every writer, because these tables have "
                         "no transactions: labcache, stocklog; convert them to InnoDB")}},
        {"no_binary_log",
         {},
         false,
         {QStringLiteral("binlog OK: the server writes no binary log, so point-in-time recovery "
                         "is not possible on it; the server settings log_bin, "
                         "binlog_format=ROW and server_id turn it on")}},
    };
    for (const Case &c : cases) {
        BackupFacts backups;
        backups.lockedBy = c.lockedBy;
        backups.binaryLog = c.binaryLog;
        const QList<HealthCheck> checks =
            checkHealth(settings, RunHistory(kFresh), kWell, kNow, backups);
        // Lock and binary-log lines follow the five checks only when the facts call for them. A
        // binaryLog that is true or unset, with no locked tables, adds nothing.
        ASSERT_EQ(checks.size(), 5 + c.says.size()) << c.name;
        for (qsizetype i = 0; i < c.says.size(); ++i)
            EXPECT_TRUE(healthText({checks[5 + i]}).startsWith(c.says[i]))
                << c.name << ": " << healthText({checks[5 + i]}).toStdString();
    }
    // A lock warning alone makes the overall health Warning, whereas the binary-log line is only
    // OK.
    BackupFacts locked;
    locked.lockedBy = {QStringLiteral("labcache")};
    EXPECT_EQ(overallHealth(checkHealth(settings, RunHistory(kFresh), kWell, kNow, locked)),
              Health::Warning);
}

// The archive's line: a gap or a lag past the critical threshold is critical, a lag past the
// warning threshold or one not known a warning; the restorable window is said either way.
TEST(HealthCheckTest, TheArchivesGapsAndLag) {
    QString error;
    // Lag thresholds of 60 s and 600 s; at_warning and at_critical show each is reached at
    // equality.
    const Settings settings = Settings::parse(
        "[backup]\nfolder=/b\n[pitr]\nlag_warning_seconds=60\nlag_critical_seconds=600\n", "t.conf",
        &error);
    const QDateTime from = kNow.addDays(-2);
    struct Case {
        const char *name;
        QString gap;
        qint64 lag;
        Health health;
        const char *says;
    };
    const Case cases[] = {
        {"caught_up", {}, 0, Health::Ok, "restorable from 2026-12-11 "},
        {"below_warning", {}, 59, Health::Ok, "59 s behind"},
        {"at_warning", {}, 60, Health::Warning, "60 s behind"},
        {"at_critical", {}, 600, Health::Critical, "600 s behind"},
        {"not_known", {}, -1, Health::Warning, "lag is not known: it broke"},
        {"gap", QStringLiteral("transactions are missing"), 0, Health::Critical,
         "broken after the newest backup: transactions are missing"},
    };
    for (const Case &c : cases) {
        BackupFacts backups;
        // The fields in order are the gap, the two ends of the restorable window, the lag in
        // seconds, and the text shown when the lag is -1.
        backups.archive = ArchiveFacts{c.gap, from, kNow, c.lag, QStringLiteral("it broke")};
        const QList<HealthCheck> checks =
            checkHealth(settings, RunHistory(kFresh), kWell, kNow, backups);
        // The archive adds exactly one line after the five, named pitr.
        ASSERT_EQ(checks.size(), 6) << c.name;
        EXPECT_EQ(checks[5].name, QStringLiteral("pitr"));
        EXPECT_EQ(checks[5].health, c.health) << c.name;
        EXPECT_TRUE(checks[5].text.contains(QLatin1String(c.says)))
            << c.name << ": " << checks[5].text.toStdString();
    }
}

} // namespace
} // namespace sc

namespace sc {
namespace {

// With a remote set, one more check: the age of the newest verified off-site copy against the
// two alert ages, the last copy run's failure, and unencrypted copies as a warning.
TEST(HealthCheckTest, TheOffsiteCopysAgeFailureAndEncryption) {
    struct Case {
        const char *name;
        QList<RunRecord> journal;
        const char *settings;
        Health expected;
        const char *says;
    };
    const QString copied = QStringLiteral("BACKUP20261212180400.sql.manifest.json");
    // "offsite-copy" records are verified copies and "offsite" records are copy runs. By default a
    // copy 31 h old warns and 55 h is critical, while own ages of 60 and 100 make 55 h OK. A copy
    // dated 5 h ahead counts as none, which is critical. A later failed run only adds its reason
    // to an OK line. encrypt=none warns, and offsite_critical_hours=10 alone makes the check
    // Unknown.
    const Case cases[] = {
        {"none yet", {}, "", Health::Critical, "no verified off-site copy in the journal"},
        {"fresh", {outcome("offsite-copy", 2, true, copied)}, "", Health::Ok, "(2 h ago)"},
        {"past the warning age",
         {outcome("offsite-copy", 31, true, copied)},
         "",
         Health::Warning,
         "(31 h ago)"},
        {"past the critical age",
         {outcome("offsite-copy", 55, true, copied)},
         "",
         Health::Critical,
         "(55 h ago)"},
        {"own ages",
         {outcome("offsite-copy", 55, true, copied)},
         "[alert]\noffsite_warning_hours=60\noffsite_critical_hours=100\n",
         Health::Ok,
         "(55 h ago)"},
        {"dated ahead never fresh",
         {outcome("offsite-copy", -5, true, copied)},
         "",
         Health::Critical,
         "BACKUP20261212180400.sql.manifest.json"},
        {"the last run failed",
         {outcome("offsite-copy", 3, true, copied), outcome("offsite", 1, false)},
         "",
         Health::Ok,
         "; the last copy failed: it broke"},
        {"unencrypted",
         {outcome("offsite-copy", 2, true, copied)},
         "[offsite]\nencrypt=none\n",
         Health::Warning,
         "copies leave unencrypted (offsite/encrypt=none)"},
        {"a wrong alert age",
         {outcome("offsite-copy", 2, true, copied)},
         "[alert]\noffsite_critical_hours=10\n",
         Health::Unknown,
         "offsite_critical_hours"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        // Every case sets a remote, which is what adds the sixth check, named offsite.
        const Settings settings = Settings::parse(
            QByteArray("[backup]\nfolder=/b\n[offsite]\nremote=vault:x\n") + c.settings, "t.conf",
            &error);
        const QList<HealthCheck> checks = checkHealth(settings, RunHistory(c.journal), kWell, kNow);
        ASSERT_EQ(checks.size(), 6);
        EXPECT_EQ(checks[5].name, QStringLiteral("offsite"));
        EXPECT_EQ(checks[5].health, c.expected) << checks[5].text.toStdString();
        EXPECT_TRUE(checks[5].text.contains(QLatin1String(c.says))) << checks[5].text.toStdString();
    }
    QString error;
    const Settings without = Settings::parse("[backup]\nfolder=/b\n", "t.conf", &error);
    // Without a remote there are only the five basic checks.
    EXPECT_EQ(checkHealth(without, RunHistory({}), kWell, kNow).size(), 5);
}

} // namespace
} // namespace sc
