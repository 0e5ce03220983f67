/*
 * Tests metricsText by reading its output back with parseMetrics, which also reports format
 * problems. The metric tests cover values worked out from a fixed history of runs, the archive's
 * facts, the database and server labels on every sample, and samples left out when their value is
 * unknown. The MetricsFile tests check that writeMetricsFile replaces the file whole with mode
 * 0644, refuses a symbolic link in its place, and fails for a folder that does not exist.
 */
#include "monitor/MetricsText.h"
#include "MetricsParser.h"
#include "monitor/MetricsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace sc {
namespace {

// A fixed instant, so every expected timestamp is 1800000000 plus a known offset.
const QDateTime kT = QDateTime::fromSecsSinceEpoch(1800000000); // a whole second, any zone

// Builds an outcome record at kT plus secondsAfterT. A size of -1 and an empty file mean that
// neither is known, as does a durationMs of -1.
RunRecord outcome(const char *operation, qint64 secondsAfterT, bool ok, qint64 durationMs,
                  qint64 size = -1, const char *file = "") {
    RunRecord r;
    r.time = kT.addSecs(secondsAfterT);
    r.operation = QLatin1String(operation);
    r.event = RunRecord::Event::Outcome;
    r.ok = ok;
    r.durationMs = durationMs;
    r.size = size;
    r.file = QLatin1String(file);
    return r;
}

// A day of a console: two good backups then a failed one, a drill that failed on the second
// (so the first is the newest good one), a repair whose duration is not known, and starts
// (which add nothing).
RunHistory aDay() {
    // A start record with its event changed to Start, placed first so that it must add nothing.
    RunRecord start = outcome("backup", 0, false, -1);
    start.event = RunRecord::Event::Start;
    return RunHistory(
        {start, outcome("backup", 90, true, 90000, 2048, "B1"), outcome("repair", 100, true, -1),
         outcome("backup", 3600, true, 1500, 4096, "B2"),
         outcome("drill", 4000, false, 250, -1, "B2"), outcome("backup", 7200, false, 2000)});
}

TEST(MetricsText, NamesTypesAndValues) {
    // Metrics at kT + 10800. The expected undo samples, 2 not undone and 3 undone, follow from the
    // last two figures, 5 and 2.
    const test::ParsedMetrics m = test::parseMetrics(
        metricsText(aDay(), StoredBackupTotals{3, 6000, 5, 2}, kT.addSecs(10800)));
    EXPECT_TRUE(m.problems.isEmpty()) << m.problems.join('\n').toStdString();
    const double t = 1800000000;
    // Last attempts are outcome times minus durations: backup 7200 − 2 = 7198, drill 4000 − 0.25 =
    // 3999.75. Repair's duration is unknown, so its attempt is its own time. The latest backup
    // failed, so the last success is the one at 3600 and the last duration is 2 s. The drill
    // failed on B2, so the newest good backup is B1: 10800 − 90 = 10710 s old, while the last size
    // is still B2's 4096.
    const std::pair<const char *, double> expected[] = {
        {R"(server_console_last_attempt_timestamp_seconds{operation="backup"})", t + 7198},
        {R"(server_console_last_attempt_timestamp_seconds{operation="repair"})", t + 100},
        {R"(server_console_last_attempt_timestamp_seconds{operation="drill"})", t + 3999.75},
        {R"(server_console_last_success_timestamp_seconds{operation="backup"})", t + 3600},
        {R"(server_console_last_success_timestamp_seconds{operation="repair"})", t + 100},
        {R"(server_console_last_run_success{operation="backup"})", 0},
        {R"(server_console_last_run_success{operation="repair"})", 1},
        {R"(server_console_last_run_success{operation="drill"})", 0},
        {R"(server_console_last_duration_seconds{operation="backup"})", 2},
        {R"(server_console_last_duration_seconds{operation="drill"})", 0.25},
        {R"(server_console_runs_total{operation="backup",outcome="success"})", 2},
        {R"(server_console_runs_total{operation="backup",outcome="failure"})", 1},
        {R"(server_console_runs_total{operation="drill",outcome="failure"})", 1},
        {R"(server_console_runs_total{operation="drill",outcome="success"})", 0},
        {"server_console_last_backup_size_bytes", 4096},
        {"server_console_newest_backup_age_seconds", 10710},
        {"server_console_stored_backups", 3},
        {"server_console_stored_backups_size_bytes", 6000},
        {R"(server_console_undo_records{undone="false"})", 2},
        {R"(server_console_undo_records{undone="true"})", 3},
    };
    for (const auto &[key, value] : expected) {
        ASSERT_TRUE(m.samples.contains(QLatin1String(key))) << key;
        EXPECT_DOUBLE_EQ(m.samples.value(QLatin1String(key)), value) << key;
    }
    EXPECT_EQ(m.types.value("server_console_runs_total"), QStringLiteral("counter"));
    EXPECT_EQ(m.types.value("server_console_newest_backup_age_seconds"), QStringLiteral("gauge"));
    // What is not known is left out, not written as 0.
    EXPECT_FALSE(
        m.samples.contains(R"(server_console_last_success_timestamp_seconds{operation="drill"})"));
    EXPECT_FALSE(m.samples.contains(R"(server_console_last_duration_seconds{operation="repair"})"));
}

// The archive: its lag, window and gap; a lag not known and a window that is none left out.
TEST(MetricsText, TheArchivesLagWindowAndGap) {
    // broken has a message, no window start and a lag of -1. well has a window of one day ending
    // at kT and a lag of 2.
    const ArchiveFacts broken{QStringLiteral("transactions are missing"), {}, kT, -1, {}};
    const ArchiveFacts well{{}, kT.addSecs(-86400), kT, 2, {}};
    const test::ParsedMetrics m =
        test::parseMetrics(metricsText(aDay(), std::nullopt, kT, {}, well));
    EXPECT_TRUE(m.problems.isEmpty()) << m.problems.join('\n').toStdString();
    EXPECT_DOUBLE_EQ(m.samples.value("server_console_pitr_lag_seconds"), 2);
    EXPECT_DOUBLE_EQ(m.samples.value("server_console_pitr_window_start_timestamp_seconds"),
                     1800000000 - 86400);
    EXPECT_DOUBLE_EQ(m.samples.value("server_console_pitr_window_end_timestamp_seconds"),
                     1800000000);
    // A default of -1 makes an absent gap sample fail the comparison instead of reading as 0.
    EXPECT_DOUBLE_EQ(m.samples.value("server_console_pitr_gap", -1), 0);
    const test::ParsedMetrics gap =
        test::parseMetrics(metricsText(aDay(), std::nullopt, kT, {}, broken));
    EXPECT_DOUBLE_EQ(gap.samples.value("server_console_pitr_gap", -1), 1);
    EXPECT_FALSE(gap.samples.contains("server_console_pitr_lag_seconds"));
    EXPECT_FALSE(gap.samples.contains("server_console_pitr_window_start_timestamp_seconds"));
}

// Consoles of one host write one file each, and one Prometheus tells them apart: every sample
// carries the database and its server first, quoted as the format wants.
TEST(MetricsText, EverySeriesNamesItsDatabaseAndServer) {
    // A server name with a double quote, which must be written escaped in the label value.
    const QString text =
        metricsText(aDay(), StoredBackupTotals{3, 6000}, kT.addSecs(10800),
                    {QStringLiteral("clinic"), QStringLiteral("/run/my\"sql.sock")});
    const test::ParsedMetrics m = test::parseMetrics(text);
    EXPECT_TRUE(m.problems.isEmpty()) << m.problems.join('\n').toStdString();
    const QString source = QStringLiteral(R"(database="clinic",server="/run/my\"sql.sock")");
    ASSERT_FALSE(m.samples.isEmpty());
    // Each key must open its labels with the database and server, either followed by more labels
    // or as its only labels.
    for (const QString &key : m.samples.keys())
        EXPECT_TRUE(key.contains(QLatin1Char('{') + source + QLatin1Char(',')) ||
                    key.endsWith(QLatin1Char('{') + source + QLatin1Char('}')))
            << key.toStdString();
    EXPECT_TRUE(m.samples.contains(
        QStringLiteral(R"(server_console_runs_total{%1,operation="backup",outcome="success"})")
            .arg(source)));
}

// A history, whether stored backup totals are given (as zeros), and names that must not appear
// anywhere in the text.
struct AbsentCase {
    const char *name;
    std::vector<RunRecord> records;
    bool stored;
    std::vector<const char *> absent;
};

// Makes gtest print a case by its name.
void PrintTo(const AbsentCase &c, std::ostream *os) { *os << c.name; }

class MetricsNotKnown : public ::testing::TestWithParam<AbsentCase> {};

TEST_P(MetricsNotKnown, AreLeftOut) {
    // With stored false no totals are given, so nothing about stored backups is known.
    const QString text = metricsText(
        RunHistory(QList<RunRecord>(GetParam().records.begin(), GetParam().records.end())),
        GetParam().stored ? std::optional(StoredBackupTotals{0, 0}) : std::nullopt, kT);
    const test::ParsedMetrics m = test::parseMetrics(text);
    EXPECT_TRUE(m.problems.isEmpty()) << m.problems.join('\n').toStdString();
    // The whole text is searched, so HELP and TYPE lines of an absent metric count too.
    for (const char *name : GetParam().absent)
        EXPECT_FALSE(text.contains(QLatin1String(name))) << name << "\n" << text.toStdString();
}

// With no runs and no totals, no line names a server_console_ metric at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, MetricsNotKnown,
    ::testing::Values(AbsentCase{"nothing_yet", {}, false, {"server_console_"}},
                      AbsentCase{"only_failed_backups",
                                 {outcome("backup", 0, false, 10)},
                                 true,
                                 {"server_console_newest_backup_age_seconds",
                                  "server_console_last_backup_size_bytes",
                                  "server_console_last_success_timestamp_seconds"}},
                      AbsentCase{"size_not_known",
                                 {outcome("backup", 0, true, 10)},
                                 false,
                                 {"server_console_last_backup_size_bytes",
                                  "server_console_stored_backups"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MetricsFile, ReplacesTheFileWhole) {
    // The file is written twice, and only the second content may remain.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("server_console.prom"));
    QString error;
    ASSERT_TRUE(writeMetricsFile(path, QStringLiteral("first\n"), &error)) << error.toStdString();
    ASSERT_TRUE(writeMetricsFile(path, QStringLiteral("second\n"), &error)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "second\n");
    EXPECT_TRUE(file.permissions() & QFileDevice::ReadOther); // the exporter's user reads it
    // No temporary or hidden file is left beside the metrics file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("server_console.prom")});
}

// Under umask 000 too the file is 0644; a symbolic link in its place (to a file, or dangling)
// is refused naming it, and neither the link nor its target changes.
TEST(MetricsFile, HasItsModeAndRefusesALinkInItsPlace) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("server_console.prom"));
    // umask 0 is set only around the write and restored before any assertion, so a failure cannot
    // leave it in place.
    const mode_t oldMask = ::umask(0);
    QString error;
    const bool written = writeMetricsFile(path, QStringLiteral("x 1\n"), &error);
    ::umask(oldMask);
    ASSERT_TRUE(written) << error.toStdString();
    EXPECT_EQ(QFileInfo(path).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ReadUser | QFileDevice::WriteUser |
                                                 QFileDevice::ReadGroup | QFileDevice::ReadOther);

    const QString target = dir.filePath(QStringLiteral("precious"));
    // A file only its owner may read and write. Neither its content nor its mode may change while
    // a link points at it.
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("precious\n");
    file.close();
    ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // The link points once at the precious file and once at a path that does not exist.
    for (const QString &to : {target, dir.filePath(QStringLiteral("absent"))}) {
        SCOPED_TRACE(to.toStdString());
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QFile::link(to, path));
        EXPECT_FALSE(writeMetricsFile(path, QStringLiteral("y 2\n"), &error));
        EXPECT_EQ(error, QStringLiteral("cannot use %1: it is a symbolic link, which the console "
                                        "does not follow")
                             .arg(path));
        // The link itself stays, still pointing where it did.
        EXPECT_EQ(QFileInfo(path).symLinkTarget(), to);
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "precious\n");
    EXPECT_EQ(file.permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ReadUser | QFileDevice::WriteUser);
    // Writing through the dangling link must not have created its target.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("absent"))));
}

TEST(MetricsFile, FolderThatDoesNotExistIsAnError) {
    QTemporaryDir dir;
    QString error;
    // The folder gone is never created, so the write has nowhere to go and must report a reason.
    EXPECT_FALSE(
        writeMetricsFile(dir.filePath(QStringLiteral("gone/m.prom")), QStringLiteral("x"), &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
} // namespace sc
