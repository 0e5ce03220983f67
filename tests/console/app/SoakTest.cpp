#include "ConsoleProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QThread>
#include <QTimeZone>
#include <csignal>
#include <gtest/gtest.h>

namespace sc {
namespace {

using test::ConsoleFolder;

// Resident memory of a process in kB, from /proc.
qint64 residentKb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// The real program --headless through three days on a clock 2500 times as fast (faketime),
// started just before the first repair: each day one repair at 08:15 and one real backup at
// 18:04, none early, none twice, each with one start and one outcome in the journal, and
// memory at the end as at the start.
TEST(SoakTest, ThreeDaysOfScheduleRunEachOperationOncePerDay) {
    SC_REQUIRE_TEST_DATABASE(config);
    SC_REQUIRE_FAKETIME();
    ConsoleFolder folder;
    // On the fast clock the server's seconds are short: its timeouts must not run out. A
    // second of the clock is 0.4 ms here, so a busy machine can hold the event loop past the
    // schedule's minute of grace: the console then takes it as a clock jump and catches the
    // run up, the repair too.
    folder.writeConfig(config, "[database]\nconnect_timeout=86400\nread_timeout=86400\n"
                               "[schedule]\ncatch_up_repair=true\n");
    const QDateTime start(QDate(2026, 12, 14), QTime(8, 14, 0), QTimeZone::utc());
    const QDateTime end(QDate(2026, 12, 16), QTime(18, 20, 0), QTimeZone::utc());
    constexpr int kRate = 2500;

    QElapsedTimer real;
    real.start();
    QProcess console;
    folder.start(console, {QStringLiteral("--headless")},
                 QStringLiteral("@%1 x%2")
                     .arg(start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                     .arg(kRate));
    QByteArray seen;
    ASSERT_TRUE(ConsoleFolder::waitForError(console, seen, "next repair")) << seen.constData();
    const qint64 pid = console.processId();
    const qint64 startUpKb = residentKb(pid);
    ASSERT_GT(startUpKb, 0);

    const qint64 runMs = start.msecsTo(end) / kRate;
    QList<qint64> afterRuns; // resident memory after each run (the next runs are logged then)
    while (real.elapsed() < runMs && console.state() == QProcess::Running) {
        console.waitForReadyRead(1000);
        const QByteArray more = console.readAllStandardError();
        seen += more;
        if (more.contains("next backup"))
            afterRuns.append(residentKb(pid));
    }
    const qint64 endKb = residentKb(pid);
    ::kill(pid_t(pid), SIGTERM);
    ASSERT_TRUE(console.waitForFinished(30000));
    seen += console.readAllStandardError();
    EXPECT_EQ(console.exitCode(), 0) << seen.right(4000).constData();

    // What the console said of its runs and its clock, for a failure.
    QByteArray said;
    for (const QByteArray &line : seen.split('\n'))
        if (line.contains(" repair: ") || line.contains(" backup: ") || line.contains(" clock: "))
            said += line + '\n';
    SCOPED_TRACE(said.toStdString());
    const QList<RunRecord> records = folder.journal().read();
    QMap<QString, QList<QDate>> startsOn;
    QMap<QString, QList<QDate>> successesOn;
    for (const RunRecord &r : records) {
        SCOPED_TRACE(Journal::toLine(r).toStdString());
        const QDateTime utc = r.time.toUTC();
        if (r.event == RunRecord::Event::Start) {
            startsOn[r.operation].append(utc.date());
            // None early: started within the schedule's minute of grace, or caught up soon
            // after a stall.
            const QTime due = r.operation == QLatin1String("backup") ? QTime(18, 4) : QTime(8, 15);
            EXPECT_GE(utc.time(), due);
            if (r.trigger == RunRecord::Trigger::Schedule) {
                EXPECT_LT(utc.time(), due.addSecs(60));
            } else {
                EXPECT_EQ(r.trigger, RunRecord::Trigger::CatchUp);
            }
            EXPECT_LT(utc.time(), due.addSecs(3600));
        } else {
            EXPECT_TRUE(r.ok) << r.reason.toStdString();
            successesOn[r.operation].append(utc.date());
        }
    }
    const QList<QDate> days = {start.date(), start.date().addDays(1), start.date().addDays(2)};
    for (const char *operation : {"backup", "repair"}) {
        SCOPED_TRACE(operation);
        EXPECT_EQ(startsOn.value(QLatin1String(operation)), days);
        EXPECT_EQ(successesOn.value(QLatin1String(operation)).size(), 3);
    }
    EXPECT_EQ(startsOn.keys(),
              (QList<QString>{QStringLiteral("backup"), QStringLiteral("repair")}));
    // The dumps, not their accounts files.
    EXPECT_EQ(QDir(folder.path(QStringLiteral("backups")))
                  .entryList({QStringLiteral("BACKUP*[0-9].sql")}, QDir::Files)
                  .size(),
              3);
    // The first run of each operation loads what it uses (the database driver, the
    // compressors): memory is compared from the end of the first day on.
    ASSERT_EQ(afterRuns.size(), 6);
    const qint64 startKb = afterRuns[1];
    EXPECT_LE(std::abs(endKb - startKb), startKb / 10)
        << "resident memory " << startUpKb << " kB at start-up, " << startKb
        << " kB after the first day, " << endKb << " kB at the end";
    EXPECT_LT(real.elapsed(), 120000);
}

} // namespace
} // namespace sc
