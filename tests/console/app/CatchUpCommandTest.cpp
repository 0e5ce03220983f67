// The real program catching up the runs the journal says it missed, at its start and after
// its clock jumped.
#include "ConsoleProcess.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTimeZone>
#include <csignal>
#include <gtest/gtest.h>

namespace sc {
namespace {

using test::ConsoleFolder;

struct CatchUpCase {
    const char *name;
    const char *lastBackup; // UTC; empty: an empty journal
    const char *startAt;    // UTC, the console's clock at its start
    bool catchesUp;
};

void PrintTo(const CatchUpCase &c, std::ostream *os) { *os << c.name; }

class CatchUpCommand : public ::testing::TestWithParam<CatchUpCase> {};

// The real program started with its clock set by faketime: a missed backup is run at once,
// really, with the trigger "catch-up"; otherwise nothing runs.
TEST_P(CatchUpCommand, RunsTheMissedBackupAtTheStart) {
    SC_REQUIRE_TEST_DATABASE(config);
    const CatchUpCase &c = GetParam();
    SC_REQUIRE_FAKETIME();
    ConsoleFolder folder;
    folder.writeConfig(config);
    if (*c.lastBackup) {
        const QDateTime when = QDateTime::fromString(QLatin1String(c.lastBackup), Qt::ISODate);
        ASSERT_TRUE(folder.journal().append(
            test::outcomeRecord("backup", QDateTime(when.date(), when.time(), QTimeZone::utc()),
                                true, folder.path(QStringLiteral("backups/BACKUP.sql")))));
    }
    QProcess console;
    folder.start(console, {QStringLiteral("--headless")},
                 QLatin1Char('@') + QLatin1String(c.startAt));
    QByteArray seen;
    ASSERT_TRUE(ConsoleFolder::waitForError(console, seen, "next repair")) << seen.constData();
    if (c.catchesUp) {
        // After the run (and the prune that follows a backup), the next runs again.
        EXPECT_TRUE(ConsoleFolder::waitForError(console, seen, "catching up"));
        seen = seen.mid(seen.indexOf("catching up"));
        EXPECT_TRUE(ConsoleFolder::waitForError(console, seen, "next backup", 60000))
            << seen.constData();
    } else
        EXPECT_FALSE(ConsoleFolder::waitForError(console, seen, "catching up", 2000))
            << seen.constData();
    ::kill(pid_t(console.processId()), SIGTERM);
    ASSERT_TRUE(console.waitForFinished(30000));

    QList<RunRecord> runs = folder.journal().read();
    if (*c.lastBackup)
        runs.removeFirst();
    if (!c.catchesUp) {
        EXPECT_TRUE(runs.isEmpty()) << seen.constData();
        return;
    }
    ASSERT_EQ(runs.size(), 2) << seen.constData();
    for (const RunRecord &r : runs) {
        EXPECT_EQ(r.operation, QStringLiteral("backup"));
        EXPECT_EQ(r.trigger, RunRecord::Trigger::CatchUp);
    }
    EXPECT_TRUE(runs[1].ok) << runs[1].reason.toStdString();
    EXPECT_TRUE(QFile::exists(runs[1].file)) << runs[1].file.toStdString();
    EXPECT_TRUE(runs[1].file.startsWith(folder.path(QStringLiteral("backups/BACKUP"))))
        << runs[1].file.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Starts, CatchUpCommand,
    ::testing::Values(
        CatchUpCase{"EmptyJournal", "", "2026-12-13 19:00:00", false},
        CatchUpCase{"BeforeTodays1804AfterYesterdays", "2026-12-12T18:05:10", "2026-12-13 07:00:00",
                    false},
        CatchUpCase{"YesterdaysMissed", "2026-12-11T18:05:10", "2026-12-13 07:00:00", true},
        CatchUpCase{"After1804WithoutTodays", "2026-12-12T18:05:10", "2026-12-13 19:00:00", true}),
    [](const auto &info) { return std::string(info.param.name); });

// The clock jumps forward over 18:04:00 while the console runs (a suspend): the backup the
// jump passed over is caught up at once; the schedule did not run it.
TEST(CatchUpCommandTest, AJumpOverTheBackupTimeCatchesItUp) {
    SC_REQUIRE_TEST_DATABASE(config);
    SC_REQUIRE_FAKETIME();
    ConsoleFolder folder;
    folder.writeConfig(config);
    ASSERT_TRUE(folder.journal().append(test::outcomeRecord(
        "backup", QDateTime(QDate(2026, 12, 12), QTime(18, 5), QTimeZone::utc()), true,
        folder.path(QStringLiteral("backups/BACKUP.sql")))));
    // The clock as an offset from the real one, so that it runs on; rewriting the file (by a
    // rename, never half written) moves it.
    const QString clock = folder.path(QStringLiteral("clock"));
    const auto setClock = [&](const QDateTime &to) {
        const qint64 offset = QDateTime::currentDateTimeUtc().secsTo(to);
        QFile file(clock + QStringLiteral(".new"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write((offset >= 0 ? "+" : "") + QByteArray::number(offset) + '\n');
        file.close();
        QFile::remove(clock);
        ASSERT_TRUE(file.rename(clock));
    };
    setClock(QDateTime(QDate(2026, 12, 13), QTime(18, 2), QTimeZone::utc()));
    QProcess console;
    folder.start(console, {QStringLiteral("--headless")}, clock, true);
    QByteArray seen;
    ASSERT_TRUE(ConsoleFolder::waitForError(console, seen, "next repair")) << seen.constData();
    EXPECT_TRUE(seen.contains("next backup 2026-12-13 18:04:00")) << seen.constData();
    setClock(QDateTime(QDate(2026, 12, 13), QTime(20, 0), QTimeZone::utc()));
    EXPECT_TRUE(ConsoleFolder::waitForError(console, seen, "catching up", 30000))
        << seen.constData();
    seen = seen.mid(seen.indexOf("catching up"));
    EXPECT_TRUE(ConsoleFolder::waitForError(console, seen, "next backup", 60000))
        << seen.constData();
    ::kill(pid_t(console.processId()), SIGTERM);
    ASSERT_TRUE(console.waitForFinished(30000));

    const QList<RunRecord> runs = folder.journal().read().mid(1);
    ASSERT_EQ(runs.size(), 2) << seen.constData();
    for (const RunRecord &r : runs)
        EXPECT_EQ(r.trigger, RunRecord::Trigger::CatchUp);
    EXPECT_TRUE(runs[1].ok) << runs[1].reason.toStdString();
    EXPECT_GE(runs[0].time, QDateTime(QDate(2026, 12, 13), QTime(20, 0), QTimeZone::utc()));
}

} // namespace
} // namespace sc
