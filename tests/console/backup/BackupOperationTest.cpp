#include "backup/BackupOperation.h"
#include "console/backup/ToolTestSupport.h"
#include "core/GeneralDate.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace sc {
namespace {

const QDateTime kDecember19 = QDateTime(QDate(2021, 12, 19), QTime(18, 4, 0));

// A backup of the test database into a folder of the test's own, at a moment of its choice.
class BackupOperationTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    test::LogCapture log;
    test::RecordingReporter reporter;
    Settings settings;
    QDateTime now = kDecember19;

    void SetUp() override {
        SC_REQUIRE_TEST_DATABASE(config);
        settings = Settings::load(config);
        settings.backupFolder = folder.path();
    }

    QStringList folderEntries() const {
        return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    // Runs one backup to its end: whether it succeeded and wrote the file of its moment.
    void expectBackupSucceeds() {
        BackupOperation backup(settings, [this] { return now; });
        QSignalSpy finished(&backup, &BackupOperation::finished);
        backup.run(reporter);
        ASSERT_TRUE(test::waitForSignal(finished));
        EXPECT_TRUE(finished.first().first().toBool()) << log.text().toStdString();
        EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("BACKUP191221353180400.sql")});
    }
};

TEST_F(BackupOperationTest, WritesACompleteDumpUnderTheFinalNameAndKeepsThePasswordSecret) {
    test::ServerConnection db(settings);
    db.query(QStringLiteral("CREATE TABLE sc_backup_probe (note VARCHAR(40))"));
    db.query(QStringLiteral("INSERT INTO sc_backup_probe VALUES ('first probe row'), "
                            "('second probe row')"));
    test::RecordingTool tool(settings.tools.dump);
    settings.tools.dump = tool.program();

    BackupOperation backup(settings, [this] { return now; });
    QSignalSpy finished(&backup, &BackupOperation::finished);
    ASSERT_NO_FATAL_FAILURE(test::runWithoutWaiting(backup, reporter, finished));
    db.query(QStringLiteral("DROP TABLE sc_backup_probe"));

    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(finished.first().first().toBool()) << log.text().toStdString();
    ASSERT_EQ(folderEntries(), QStringList{QStringLiteral("BACKUP191221353180400.sql")});
    QFile dump(folder.filePath(QStringLiteral("BACKUP191221353180400.sql")));
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    const QByteArray text = dump.readAll();
    EXPECT_TRUE(text.contains("CREATE TABLE `sc_backup_probe`"));
    EXPECT_TRUE(text.contains("'first probe row'"));
    EXPECT_TRUE(text.contains("'second probe row'"));
    EXPECT_TRUE(text.trimmed().split('\n').last().startsWith("-- Dump completed"));

    const QLocale locale = QLocale::system();
    EXPECT_EQ(reporter.status.value(StatusLine::Backup),
              QStringLiteral("Back Up Ready Created ON") +
                  locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                  locale.toString(now.time(), QLocale::LongFormat));
    EXPECT_TRUE(reporter.notices.isEmpty());
    EXPECT_TRUE(reporter.messages.isEmpty());
    EXPECT_TRUE(log.text().contains("backup: created"));
    test::expectSecretsKept(tool, settings.database.password, log.text());
}

TEST_F(BackupOperationTest, AccountWithOptionFileSyntaxInItsPasswordStillConnects) {
    test::ServerConnection db(settings);
    // '#' starts a comment and quotes and backslashes are special in an option file.
    const QString password = QStringLiteral(" a #\"'\\ b=c ");
    db.query(QStringLiteral("CREATE USER 'sc_backup_quote'@'localhost' IDENTIFIED BY "
                            "' a #\"\\'\\\\ b=c '"));
    db.query(QStringLiteral("GRANT SELECT, LOCK TABLES, SHOW VIEW, TRIGGER ON hospital.* "
                            "TO 'sc_backup_quote'@'localhost'"));
    settings.database.user = QStringLiteral("sc_backup_quote");
    settings.database.password = password;
    expectBackupSucceeds();
    db.query(QStringLiteral("DROP USER 'sc_backup_quote'@'localhost'"));
}

// Without a socket of their own the tools must use the port, not their default socket.
TEST_F(BackupOperationTest, PortWithoutSocketConnectsOverTcp) {
    settings.tools.socket.clear();
    ASSERT_NE(settings.tools.port, 0);
    expectBackupSucceeds();
}

struct FailureCase {
    const char *name;
    std::function<void(Settings &, const QString &folder)> change;
    const char *fakeTool; // a script that stands in for the dump tool, or null
    bool startFails;      // the tool itself cannot start: a message box, not a notice
    const char *reason;
};

void PrintTo(const FailureCase &c, std::ostream *os) { *os << c.name; }

class BackupFailureTest : public BackupOperationTest,
                          public ::testing::WithParamInterface<FailureCase> {};

TEST_P(BackupFailureTest, LeavesNoFileAndSaysWhy) {
    GetParam().change(settings, folder.path());
    QTemporaryDir tools;
    if (GetParam().fakeTool)
        settings.tools.dump = test::writeScript(tools, QStringLiteral("mariadb-dump"),
                                                QLatin1String(GetParam().fakeTool));
    BackupOperation backup(settings, [this] { return now; });
    QSignalSpy finished(&backup, &BackupOperation::finished);
    backup.run(reporter);
    ASSERT_TRUE(test::waitForSignal(finished));
    QTest::qWait(50); // a second outcome would show here

    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(finished.first().first().toBool());
    EXPECT_EQ(folderEntries(), QStringList());
    EXPECT_FALSE(QFileInfo::exists(
        QDir(settings.backupFolder).filePath(QStringLiteral("BACKUP191221353180400.sql"))));
    EXPECT_EQ(reporter.status.value(StatusLine::Backup),
              QStringLiteral("Back Up Failed ON") + generalDateText(now));
    const QByteArray text = log.text();
    EXPECT_TRUE(text.contains("backup: failed: ")) << text.toStdString();
    EXPECT_TRUE(text.contains(GetParam().reason)) << text.toStdString();
    EXPECT_FALSE(text.contains(settings.database.password.toUtf8()));
    EXPECT_EQ(reporter.messages.size(), GetParam().startFails ? 1 : 0);
    EXPECT_EQ(reporter.notices.size(), GetParam().startFails ? 0 : 1);
}

void unchanged(Settings &, const QString &) {}

INSTANTIATE_TEST_SUITE_P(
    Causes, BackupFailureTest,
    ::testing::Values(
        FailureCase{"wrong_password",
                    [](Settings &s, const QString &) { s.database.password = "not-the-password"; },
                    nullptr, false, "Access denied"},
        FailureCase{"missing_tool",
                    [](Settings &s, const QString &folder) {
                        s.tools.dump = folder + QStringLiteral("/no-such-dump-tool");
                    },
                    nullptr, true, "no-such-dump-tool"},
        FailureCase{"folder_does_not_exist",
                    [](Settings &s, const QString &folder) {
                        s.backupFolder = folder + QStringLiteral("/missing");
                    },
                    nullptr, false, "No such file or directory"},
        // Nobody, not even root, creates a file here.
        FailureCase{"folder_cannot_be_written",
                    [](Settings &s, const QString &) { s.backupFolder = QStringLiteral("/proc"); },
                    nullptr, false, "cannot create /proc/.BACKUP"},
        FailureCase{"no_folder_set", [](Settings &s, const QString &) { s.backupFolder.clear(); },
                    nullptr, false, "backup/folder"},
        // Neither the exit status nor the completion line alone makes a backup.
        FailureCase{"status_0_without_completion_line", unchanged,
                    "printf 'CREATE TABLE `products` (\\n'\n", false,
                    "does not end with its completion line"},
        FailureCase{"completion_line_with_failure_status", unchanged,
                    "printf -- '-- Dump completed on 2021-12-19 18:04:01\\n'\n"
                    "echo 'mariadb-dump: Error 2013: Lost connection' >&2\nexit 2\n",
                    false, "exit status 2: mariadb-dump: Error 2013: Lost connection"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(BackupOperationTest, SecondStartInTheSameSecondIsRefused) {
    BackupOperation backup(settings, [this] { return now; });
    QSignalSpy finished(&backup, &BackupOperation::finished);
    backup.run(reporter);
    backup.run(reporter);
    ASSERT_TRUE(test::waitForSignal(finished));
    EXPECT_FALSE(finished.first().first().toBool()) << "the second start was not refused";
    EXPECT_TRUE(log.text().contains("backup: refused"));
    ASSERT_TRUE(finished.count() == 2 || finished.wait(60000));
    EXPECT_TRUE(finished.at(1).first().toBool()) << log.text().toStdString();
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("BACKUP191221353180400.sql")});

    now = now.addSecs(1);
    backup.run(reporter);
    ASSERT_TRUE(finished.count() == 3 || finished.wait(60000));
    EXPECT_TRUE(finished.at(2).first().toBool());
    EXPECT_EQ(folderEntries().size(), 2);
}

} // namespace
} // namespace sc
