// One console per settings file, one backup and one restore at a time: the lock files.
#include "ConsoleProcess.h"
#include "core/RunLock.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <csignal>
#include <gtest/gtest.h>

namespace sc {
namespace {

using test::ConsoleFolder;

// A lock that cannot be taken for another reason than a running console says what failed:
// a folder where the lock goes, a state folder that cannot be made (root writes into any
// folder; a file where a folder must be stops root too).
TEST(ConsoleLockTest, ALockThatCannotBeTakenSaysWhy) {
    struct Case {
        const char *name;
        const char *journal; // state/journal, in the test's folder
        const char *folder;  // made in the test's folder; nullptr: none
        const char *file;    // likewise
        const char *says;
    };
    const Case cases[] = {
        {"lock_is_a_folder", "journal.jsonl", "console.lock", nullptr,
         "cannot take the console lock: cannot use %1/console.lock: it is a folder"},
        {"state_folder_in_a_file", "state/journal.jsonl", nullptr, "state",
         "cannot take the console lock: cannot create the folder %1/state: a file of that name "
         "is in the way"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleFolder folder;
        const QString root = QFileInfo(folder.config()).absolutePath();
        QFile config(folder.config());
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("[database]\npassword=p\n[state]\njournal=" +
                     folder.path(QLatin1String(c.journal)).toUtf8() +
                     "\n[log]\nfile=" + folder.path(QStringLiteral("console.log")).toUtf8() + "\n");
        config.close();
        if (c.folder) {
            ASSERT_TRUE(QDir().mkpath(folder.path(QLatin1String(c.folder))));
        }
        if (c.file) {
            QFile file(folder.path(QLatin1String(c.file)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        QProcess console;
        folder.start(console, {QStringLiteral("--headless")});
        ASSERT_TRUE(console.waitForFinished(10000));
        EXPECT_EQ(console.exitCode(), 2);
        const QByteArray err = console.readAllStandardError();
        EXPECT_TRUE(err.contains(QString::fromLatin1(c.says).arg(root).toUtf8()))
            << err.constData();
        EXPECT_FALSE(err.contains("another console")) << err.constData();
    }
}

// One console per settings: a second, window or headless, says which process holds the lock
// and exits 2; once the first has ended, even killed, the next one starts.
TEST(ConsoleLockTest, ASecondConsoleExitsTwoNamingTheFirst) {
    ConsoleFolder folder;
    folder.writeConfig({}, "[database]\nsocket=/nonexistent/mysqld.sock\n");
    QProcess first;
    folder.start(first, {QStringLiteral("--headless")});
    QByteArray seen;
    ASSERT_TRUE(ConsoleFolder::waitForError(first, seen, "next repair")) << seen.constData();
    // At start, the next run of each schedule entry.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("next backup \\d{4}-\\d\\d-\\d\\d 18:04:00, next "
                                                  "repair \\d{4}-\\d\\d-\\d\\d 08:15:00, next "
                                                  "verify \\d{4}-\\d\\d-\\d\\d 03:30:00"))
                    .match(QString::fromUtf8(seen))
                    .hasMatch())
        << seen.constData();

    for (const QStringList &mode : {QStringList{QStringLiteral("--headless")}, QStringList{}}) {
        SCOPED_TRACE(mode.join(' ').toStdString());
        QProcess second;
        folder.start(second, mode);
        ASSERT_TRUE(second.waitForFinished(10000));
        EXPECT_EQ(second.exitCode(), 2);
        const QByteArray err = second.readAllStandardError();
        EXPECT_TRUE(err.contains("another console is running with these settings: process " +
                                 QByteArray::number(first.processId())))
            << err.constData();
        EXPECT_TRUE(err.contains(folder.path(QStringLiteral("console.lock")).toUtf8()))
            << err.constData();
    }
    EXPECT_EQ(first.state(), QProcess::Running);

    first.kill(); // leaves its lock file behind
    first.waitForFinished();
    QProcess next;
    folder.start(next, {QStringLiteral("--headless")});
    seen.clear();
    EXPECT_TRUE(ConsoleFolder::waitForError(next, seen, "next repair")) << seen.constData();
    ::kill(pid_t(next.processId()), SIGTERM);
    ASSERT_TRUE(next.waitForFinished(10000));
    EXPECT_EQ(next.exitCode(), 0);
}

// --run beside a console is allowed, but not a second backup or restore at once: the run is
// refused with the holder's name, and the journal says so.
TEST(ConsoleLockTest, ABackupOrRestoreWhileAnotherRunsIsRefused) {
    const QStringList runs[] = {{QStringLiteral("backup")},
                                {QStringLiteral("restore"), QStringLiteral("a.sql")}};
    for (const QStringList &run : runs) {
        SCOPED_TRACE(run.first().toStdString());
        ConsoleFolder folder;
        folder.writeConfig({}, "[database]\nsocket=/nonexistent/mysqld.sock\n");
        RunLock console(RunLock::pathFor(folder.journal().path(), QStringLiteral("console")));
        RunLock held(RunLock::pathFor(folder.journal().path(), run.first()));
        QString holder;
        ASSERT_TRUE(console.tryLock(&holder));
        ASSERT_TRUE(held.tryLock(&holder));
        QProcess process;
        folder.start(process, QStringList{QStringLiteral("--run")} + run);
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitCode(), 1);
        const QString reason = QStringLiteral("another %1 is running: process %2")
                                   .arg(run.first())
                                   .arg(QCoreApplication::applicationPid());
        EXPECT_TRUE(process.readAllStandardError().contains(reason.toUtf8()));
        const QList<RunRecord> records = folder.journal().read();
        ASSERT_EQ(records.size(), 2);
        EXPECT_EQ(records[0].operation, run.first());
        EXPECT_EQ(records[1].event, RunRecord::Event::Outcome);
        EXPECT_FALSE(records[1].ok);
        EXPECT_TRUE(records[1].reason.startsWith(reason)) << records[1].reason.toStdString();
    }
}

} // namespace
} // namespace sc
