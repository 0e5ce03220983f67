/*
 * Runs DatabaseOperations' lab restore and clean-up off the test thread against a test database.
 * The restore is set to commit after every row, and a betweenRows hook holds, slows or waits out
 * the run between rows. The tests check that a ConsoleClock driven by a QTimer keeps ticking while
 * a restore is held, and that a second run is refused at once with a notice and a failed finished
 * signal. They also check that a stopped restore reports the rows it wrote, that progress comes at
 * most once a second plus a final report, and that destroying the object interrupts a running
 * restore.
 */
#include "db/DatabaseOperations.h"
#include "console/core/RecordingOperations.h"
#include "console/core/RecordingReporter.h"
#include "console/db/DatabaseTest.h"
#include "core/ConsoleClock.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTimer>
#include <atomic>

namespace sc {
namespace {

using namespace test;

using Progress = RecordingReporter::Progress;

class DatabaseThread : public DatabaseTest {
protected:
    // An archive of n rows; row nullPatientRow (if any) has no patientid.
    void fillArchive(int n, int nullPatientRow = 0) {
        // Builds the rows into one multi-row INSERT, with a comma before every row but the first;
        // fillArchive(4, 3) gives patient ids 'P-1', 'P-2', NULL, 'P-4'.
        QString values;
        for (int row = 1; row <= n; ++row)
            values += QStringLiteral("%1(%2, 'T', 'G', 10, '2022-01-01', '08:00', 'OPD', NULL)")
                          .arg(row > 1 ? ", " : "")
                          .arg(row == nullPatientRow ? QStringLiteral("NULL")
                                                     : QStringLiteral("'P-%1'").arg(row));
        db->exec("INSERT INTO labappointmentsarchive (patientid, serviceid, servicegroup, cost, "
                 "dateprovided, strtime, ptype, docid) VALUES " +
                 values);
    }
    // Counts the rows the restore has written, which the tests compare with the rows committed.
    int restoredRows() const {
        return std::stoi(db->rows("SELECT COUNT(*) FROM LabAppointmentsarchive").at(0).at(0));
    }
    // A commit after every row, so that a test can hold the run between two rows.
    static constexpr BatchLimits kRowByRow{1, std::chrono::milliseconds(250)};
    // Reads the i-th finished signal as the pair (operation, succeeded), so one expectation covers
    // both.
    static std::pair<Operation, bool> outcome(const QSignalSpy &spy, int i) {
        return {spy.at(i).at(0).value<Operation>(), spy.at(i).at(1).toBool()};
    }
};

TEST_F(DatabaseThread, TheClockKeepsTickingWhileARestoreRuns) {
    fillArchive(20);
    DatabaseOperations operations(db->settings().database);
    operations.setBatchLimits(kRowByRow);
    QSemaphore ticks;
    std::atomic<bool> tickedWhileHeld = false;
    // The hook receives done, the number of rows committed so far.
    operations.setBetweenRows([&](int done) {
        if (done != 1)
            return;
        // Held after its first row, the restore waits for three ticks of the clock: they
        // come only if the window's thread is free while the operation runs.
        ticks.tryAcquire(ticks.available());
        tickedWhileHeld = ticks.tryAcquire(3, 10000);
    });
    RecordingOperations schedule;
    QDateTime now(QDate(2026, 12, 12), QTime(12, 0, 0));
    // Each call moves the time one second forward, so every tick has a new time to show.
    ConsoleClock clock(schedule, [&] { return now = now.addSecs(1); });
    QObject::connect(&clock, &ConsoleClock::timeShown, [&] { ticks.release(); });
    QTimer timer;
    timer.setInterval(5);
    // The timer fires on the test thread, whose events keep being processed while finished.wait
    // blocks.
    QObject::connect(&timer, &QTimer::timeout, &clock, &ConsoleClock::tick);
    timer.start();

    RecordingReporter reporter;
    QSignalSpy finished(&operations, &DatabaseOperations::finished);
    operations.run(Operation::LabRestore, &reporter);
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_TRUE(tickedWhileHeld);
    EXPECT_EQ(outcome(finished, 0), std::pair(Operation::LabRestore, true));
    EXPECT_EQ(restoredRows(), 20);
    // Every reporter call reached the test thread, even though the work ran elsewhere.
    EXPECT_TRUE(reporter.allOnGuiThread);
    ASSERT_FALSE(reporter.progressReports.empty());
    EXPECT_EQ(reporter.progressReports.back(), Progress("Lab appointment restore", 20, 20));
}

TEST_F(DatabaseThread, ASecondOperationIsRefusedWhileOneRuns) {
    fillArchive(5);
    DatabaseOperations operations(db->settings().database);
    operations.setBatchLimits(kRowByRow);
    QSemaphore reached, proceed;
    operations.setBetweenRows([&](int done) {
        if (done == 1) {
            reached.release();
            proceed.tryAcquire(1, 10000);
        }
    });
    RecordingReporter reporter;
    QSignalSpy finished(&operations, &DatabaseOperations::finished);
    operations.run(Operation::LabRestore, &reporter);
    // Waits until the first row is committed and the restore is held, so the second run meets a
    // running operation.
    ASSERT_TRUE(reached.tryAcquire(1, 10000));
    EXPECT_TRUE(operations.isRunning());

    operations.run(Operation::CleanUp, &reporter);
    // The refusal is signalled at once: one finished signal is already there before any wait.
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(outcome(finished, 0), std::pair(Operation::CleanUp, false));
    EXPECT_EQ(reporter.notices, QStringList{"A database operation is still running."});

    proceed.release();
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_EQ(outcome(finished, 1), std::pair(Operation::LabRestore, true));
    EXPECT_EQ(restoredRows(), 5);
    // Once it has finished, the next one starts.
    operations.run(Operation::CleanUp, &reporter);
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_EQ(outcome(finished, 2), std::pair(Operation::CleanUp, true));
}

TEST_F(DatabaseThread, AStoppedRestoreSaysHowManyRowsWereWrittenAndEndsTheProgressUnfinished) {
    // Row 3 has no patientid, so rows 1 and 2 are committed, one per batch, and the restore stops
    // at row 3 of 4.
    fillArchive(4, 3);
    DatabaseOperations operations(db->settings().database);
    // A second between rows: the progress of the first rows is shown before the stop.
    operations.setBatchLimits(kRowByRow);
    operations.setBetweenRows([](int) { QThread::msleep(1100); });
    RecordingReporter reporter;
    QSignalSpy finished(&operations, &DatabaseOperations::finished);
    operations.run(Operation::LabRestore, &reporter);
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_EQ(outcome(finished, 0), std::pair(Operation::LabRestore, false));
    EXPECT_EQ(
        reporter.messages,
        QStringList{"Lab appointment restore stopped at row 3 of 4: patientid is Null; 2 of 4 "
                    "rows were written"});
    const std::string what = "Lab appointment restore";
    // No progress report is made at the stop; stoppedProgress instead marks the display as ending
    // unfinished.
    EXPECT_EQ(reporter.progressReports, (std::vector<Progress>{{what, 2, 4}}));
    EXPECT_EQ(reporter.stoppedProgress, QStringList{QString::fromStdString(what)});
    EXPECT_EQ(restoredRows(), 2);
}

TEST_F(DatabaseThread, ProgressIsShownAtMostOnceASecondAndAtTheEnd) {
    fillArchive(12);
    DatabaseOperations operations(db->settings().database);
    operations.setBatchLimits(kRowByRow);
    operations.setBetweenRows([](int) { QThread::msleep(250); });
    RecordingReporter reporter;
    QSignalSpy finished(&operations, &DatabaseOperations::finished);
    QElapsedTimer run;
    run.start();
    operations.run(Operation::LabRestore, &reporter);
    ASSERT_TRUE(finished.wait(30000));
    // Whole seconds elapsed, rounded down: 12 rows at about 250 ms each take some 3 s, which
    // allows at most 4 reports.
    const qint64 seconds = run.elapsed() / 1000;
    // A commit every row, about four a second: one report a second of them, and the last.
    ASSERT_GE(reporter.progressReports.size(), 2u);
    // The bound allows one report for each started second plus the final 12 of 12.
    EXPECT_LE(qint64(reporter.progressReports.size()), seconds + 1);
    EXPECT_EQ(reporter.progressReports.back(), Progress("Lab appointment restore", 12, 12));
    EXPECT_TRUE(reporter.stoppedProgress.empty());
}

TEST_F(DatabaseThread, ClosingTheConsoleStopsARunningRestoreBetweenRows) {
    fillArchive(20);
    auto operations = std::make_unique<DatabaseOperations>(db->settings().database);
    operations->setBatchLimits(kRowByRow);
    QSemaphore reached;
    operations->setBetweenRows([&](int done) {
        if (done != 2)
            return;
        reached.release();
        // Holds the run for up to about 10 s in 1 ms steps, ending early once the thread is asked
        // to stop.
        for (int i = 0; i < 10000 && !QThread::currentThread()->isInterruptionRequested(); ++i)
            QThread::msleep(1);
    });
    RecordingReporter reporter;
    operations->run(Operation::LabRestore, &reporter);
    ASSERT_TRUE(reached.tryAcquire(1, 10000));
    // Destroying DatabaseOperations while the restore is held stops it; when reset returns, only
    // the two rows committed before the hold are in the table.
    operations.reset();
    EXPECT_EQ(restoredRows(), 2);
}

} // namespace
} // namespace sc
