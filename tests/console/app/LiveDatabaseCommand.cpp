/*
 * Helpers for a gtest fixture that runs the real console program against a live database of its
 * own. setUpLive copies the test settings file into the temporary folder, creates the prefixed
 * live database and points the copy's database, backup folder and log at the test's own, with
 * retention off. run starts the program with that copy; checksums compares table contents;
 * TearDown drops what the run created. setUpLive must come first, since run's settings and
 * checksums' live pointer rely on it.
 */
#include "console/app/LiveDatabaseCommand.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>

namespace sc::test {

void LiveDatabaseCommand::setUpLive(const QString &prefix) {
    SC_REQUIRE_TEST_DATABASE(testConfig);
    ASSERT_TRUE(QDir().mkpath(folder));
    // The copy must exist before set writes keys into it.
    ASSERT_TRUE(QFile::copy(testConfig, config));
    live = std::make_unique<TestDatabase>(testConfig, prefix);
    liveName = live->settings().database.name;
    set("database/name", liveName);
    set("backup/folder", folder);
    set("log/file", dir.filePath(QStringLiteral("console.log")));
    set("retention/enabled", QStringLiteral("false"));
}

void LiveDatabaseCommand::TearDown() {
    if (!live)
        return;
    // The escaped underscore matches only databases named liveName plus an underscore suffix, so
    // the live database itself is not dropped here.
    for (const auto &row :
         live->rows(QStringLiteral("SHOW DATABASES LIKE '%1\\_%%'").arg(liveName)))
        live->exec(QStringLiteral("DROP DATABASE `%1`").arg(QString::fromStdString(row[0])));
}

void LiveDatabaseCommand::set(const char *key, const QString &value) const {
    // Each call opens the file anew; the QSettings destructor writes the value out.
    QSettings ini(config, QSettings::IniFormat);
    ini.setValue(QLatin1String(key), value);
}

std::pair<int, QString> LiveDatabaseCommand::run(const QStringList &arguments, QString *output,
                                                 const QString &tz) const {
    QProcess process;
    if (!tz.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TZ"), tz);
        process.setProcessEnvironment(environment);
    }
    process.start(QStringLiteral(SC_CONSOLE_BINARY),
                  QStringList{QStringLiteral("--config"), config} + arguments);
    // A five-minute limit; on timeout the failure is recorded but the exit status is still
    // returned.
    EXPECT_TRUE(process.waitForFinished(300000));
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}

QStringList LiveDatabaseCommand::checksums(const QString &database) const {
    QStringList sums;
    // Tables are listed from the live database and checksummed in database, so a copy lines up
    // table by table; row 0, column 1 holds the checksum.
    for (const auto &row : live->rows(QStringLiteral("SHOW TABLES FROM `%1`").arg(liveName)))
        sums.append(
            QString::fromStdString(live->rows(QStringLiteral("CHECKSUM TABLE `%1`.`%2`")
                                                  .arg(database, QString::fromStdString(row[0])))
                                       .at(0)
                                       .at(1)));
    return sums;
}

} // namespace sc::test
