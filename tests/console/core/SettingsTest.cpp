/*
 * Tests for how the console finds and reads its settings file. `Settings::locate` picks the path,
 * and `Settings::load` fills a Settings value: built-in defaults first, then whatever the file
 * sets. Load reports faults in two ways: whole-file faults go into an error string, and per-key
 * faults go into the `problems` map, keyed by "group/key". The fixture points the config and state
 * base folders at a temporary folder and clears `SERVER_CONSOLE_CONFIG`, so lookups and default
 * paths depend only on what each test writes there. Two parameterised suites then run one bad or
 * boundary value per case.
 */
#include "core/Settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <unistd.h>

namespace sc {
namespace {

class SettingsTest : public ::testing::Test {
protected:
    // One temporary folder per test, removed when the fixture is destroyed; the config and state
    // trees of each test live inside it.
    QTemporaryDir dir;
    // A fatal assertion here stops the test before any lookup can fall through to the real config
    // folder.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Default log and journal paths are built under this variable, which is why
        // `DefaultsWithoutAFile` expects them inside `dir`.
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
        qputenv("XDG_STATE_HOME", dir.filePath("state").toUtf8());
        // Cleared so a value inherited from the shell cannot win the lookup in `LookupOrder`.
        qunsetenv("SERVER_CONSOLE_CONFIG");
    }
    void TearDown() override {
        // Removed again so later suites never see paths into a temporary folder that is about to
        // be deleted.
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_STATE_HOME");
        qunsetenv("SERVER_CONSOLE_CONFIG");
    }
    // Writes `text` to a path relative to `dir`, creating missing parent folders, and returns the
    // absolute path. The default owner-only mode keeps `passwordReadableByOthers` false unless a
    // test asks otherwise.
    QString write(const QString &relative, const QByteArray &text,
                  QFileDevice::Permissions permissions = QFileDevice::ReadOwner |
                                                         QFileDevice::WriteOwner) {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // EXPECT, not ASSERT: gtest's fatal assertions only compile in functions that return void.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // Opening with WriteOnly truncates, so tests that reuse "c.conf" never see text from an
        // earlier write.
        file.write(text);
        file.close();
        // Permissions are applied after the content is written, so even the empty permission set
        // of `AnUnreadableSettingsFileSaysWhy` gets its text first.
        file.setPermissions(permissions);
        return path;
    }
};

// The lookup order is: explicit argument first, then the environment variable, then the file under
// the config base folder.
TEST_F(SettingsTest, LookupOrder) {
    const QString xdg = write("config/server-console/server-console.conf", "");
    EXPECT_EQ(Settings::locate({}), xdg);
    const QString fromEnv = write("env.conf", "");
    qputenv("SERVER_CONSOLE_CONFIG", fromEnv.toUtf8());
    // The environment path wins even though the config-folder file still exists.
    EXPECT_EQ(Settings::locate({}), fromEnv);
    // An explicit path is returned as given, even though no such file exists; existence is only
    // checked by load.
    EXPECT_EQ(Settings::locate(QStringLiteral("/explicit.conf")), QStringLiteral("/explicit.conf"));
}

TEST_F(SettingsTest, DefaultsWithoutAFile) {
    // An empty path means "look it up", and no file exists under `dir`. No error results; every
    // field keeps its built-in value.
    const Settings s = Settings::load({});
    EXPECT_EQ(s.database.host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(s.database.port, 3306);
    EXPECT_TRUE(s.database.socket.isEmpty());
    EXPECT_EQ(s.database.name, QStringLiteral("hospital"));
    EXPECT_EQ(s.database.user, QStringLiteral("root"));
    EXPECT_EQ(s.database.password, Settings::defaultPassword());
    EXPECT_EQ(s.database.connectTimeout, 10);
    EXPECT_EQ(s.database.readTimeout, 300);
    EXPECT_TRUE(s.backupFolder.isEmpty());
    EXPECT_EQ(s.logFile, dir.filePath("state/server-console/server-console.log"));
    // The journal sits one level deeper than the log, in a "default" subfolder of the state
    // folder.
    EXPECT_EQ(s.journalFile, dir.filePath("state/server-console/default/journal.jsonl"));
    EXPECT_TRUE(s.catchUp.backup);
    EXPECT_FALSE(s.catchUp.repair);
    EXPECT_EQ(s.alert.backupWarningHours, 26);
    EXPECT_EQ(s.alert.backupCriticalHours, 50);
    EXPECT_EQ(s.title, QStringLiteral("Server Management"));
    EXPECT_FALSE(s.showMaintenance);
    // Tool paths depend on the machine, so only their endings are checked; the client may carry
    // either of two names.
    EXPECT_TRUE(s.tools.dump.endsWith(QLatin1String("dump")));
    EXPECT_TRUE(s.tools.check.endsWith(QLatin1String("check")));
    EXPECT_TRUE(s.tools.client.endsWith(QLatin1String("/mariadb")) ||
                s.tools.client.endsWith(QLatin1String("/mysql")))
        << s.tools.client.toStdString();
}

TEST_F(SettingsTest, FileValuesOverrideDefaults) {
    // [tools] has its own port (3309), distinct from database/port (3307). Keys with the same name
    // in different groups stay separate. database/name is not set and keeps its default.
    const QString path = write("c.conf", "[database]\nhost=db.example\nport=3307\nsocket=/run/s\n"
                                         "user=maint\npassword=secret\n[tools]\ndump=/opt/dump\n"
                                         "client=/opt/client\n"
                                         "port=3309\n[backup]\nfolder=/mnt/backup\n[ui]\n"
                                         "title=Console\nshow_maintenance=true\n");
    QString error;
    const Settings s = Settings::load(path, &error);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(s.database.host, QStringLiteral("db.example"));
    EXPECT_EQ(s.database.port, 3307);
    EXPECT_EQ(s.database.socket, QStringLiteral("/run/s"));
    EXPECT_EQ(s.database.user, QStringLiteral("maint"));
    EXPECT_EQ(s.database.password, QStringLiteral("secret"));
    EXPECT_EQ(s.tools.dump, QStringLiteral("/opt/dump"));
    EXPECT_EQ(s.tools.client, QStringLiteral("/opt/client"));
    EXPECT_EQ(s.tools.port, 3309);
    EXPECT_EQ(s.backupFolder, QStringLiteral("/mnt/backup"));
    EXPECT_EQ(s.title, QStringLiteral("Console"));
    EXPECT_TRUE(s.showMaintenance);
    // The file was written owner-only by `write`, so it is not flagged.
    EXPECT_FALSE(s.passwordReadableByOthers);
}

// The example the package ships reads as a settings file: its values arrive, its commented
// keys keep their defaults.
TEST_F(SettingsTest, ShippedExampleLoads) {
    QString error;
    // `SC_SOURCE_DIR` must expand to a string literal, since it is joined to the path by literal
    // concatenation.
    const Settings s = Settings::load(
        QStringLiteral(SC_SOURCE_DIR "/packaging/server-console.conf.example"), &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(s.database.host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(s.database.name, QStringLiteral("hospital"));
    // The example's placeholder is read like any other password, so it does not count as the
    // built-in one.
    EXPECT_EQ(s.database.password, QStringLiteral("CHANGE-ME"));
    EXPECT_TRUE(s.database.socket.isEmpty());
    EXPECT_EQ(s.backupFolder, QStringLiteral("/srv/backup/hospital"));
    EXPECT_EQ(s.title, QStringLiteral("Server Management"));
    EXPECT_FALSE(s.showMaintenance);
}

TEST_F(SettingsTest, PasswordReadableByOthersIsFlagged) {
    // Both files are readable by others; only the one that actually sets a password is flagged.
    const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther;
    EXPECT_TRUE(Settings::load(write("open.conf", "[database]\npassword=x\n", open))
                    .passwordReadableByOthers);
    EXPECT_FALSE(
        Settings::load(write("nopw.conf", "[database]\nhost=h\n", open)).passwordReadableByOthers);
}

TEST_F(SettingsTest, MissingExplicitFileIsAnError) {
    QString error;
    // An explicit file that is absent is an error naming it. With an empty path and no file
    // (`DefaultsWithoutAFile`), defaults are used silently.
    Settings::load(dir.filePath("absent.conf"), &error);
    EXPECT_TRUE(error.contains(QLatin1String("absent.conf")));
}

// A settings file that cannot be read says why, not only that it cannot.
TEST_F(SettingsTest, AnUnreadableSettingsFileSaysWhy) {
    // A folder with a settings-like name, to check that load tells it apart from a file.
    QDir().mkpath(dir.filePath("folder.conf"));
    // An empty permission set: nobody but root can open it.
    const QString unreadable = write("unreadable.conf", "[database]\nhost=h\n", {});
    struct Case {
        QString path;
        const char *says;
    };
    QList<Case> cases = {{dir.filePath("absent.conf"), "there is no such file"},
                         {dir.filePath("folder.conf"), "it is a folder"},
                         {QStringLiteral("/dev/null"), "it is not a regular file"}};
    // Root bypasses file permissions, so the permission case is only checked for other users.
    if (::geteuid() != 0) // root reads any file
        cases.append({unreadable, "Permission denied"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QString error;
        Settings::load(c.path, &error);
        // Every reason is fitted into the same sentence: "cannot read the settings file PATH:
        // REASON".
        EXPECT_EQ(error, QStringLiteral("cannot read the settings file %1: %2")
                             .arg(c.path, QLatin1String(c.says)));
    }
}

// The built-in password is in use until the file sets one.
TEST_F(SettingsTest, TheBuiltInPasswordIsToldApart) {
    // Both loads write "c.conf" afresh; only the file that sets password stops using the built-in
    // one.
    EXPECT_TRUE(Settings::load(write("c.conf", "[database]\nhost=h\n")).usesDefaultPassword());
    EXPECT_FALSE(
        Settings::load(write("c.conf", "[database]\npassword=own\n")).usesDefaultPassword());
}

TEST_F(SettingsTest, ValuesAreTakenAsWritten) {
    struct Case {
        const char *text;
        // A pointer to a Settings string member, so each case names the field it checks; every
        // case here uses `backupFolder` through the `folder` helper.
        QString Settings::*field;
        const char *expected;
    };
    const auto folder = [](const char *text, const char *expected) {
        return Case{text, &Settings::backupFolder, expected};
    };
    // In order: a comma is not a list separator; quotes are removed; spaces around key and value
    // are trimmed; an unquoted inner quote is kept; inside quotes, backslash escapes a quote or a
    // backslash; semicolon and hash mid-value are not comments; leading bytes, a comment line and
    // CRLF endings are skipped; a group the console does not know is passed over; UTF-8 bytes
    // arrive as characters.
    const Case cases[] = {
        folder("[backup]\nfolder=/mnt/a, b\n", "/mnt/a, b"),
        folder("[backup]\nfolder=\"/mnt/a, b\"\n", "/mnt/a, b"),
        folder("[backup]\nfolder = /mnt/x \n", "/mnt/x"),
        folder("[backup]\nfolder=/mnt/a\"b\n", "/mnt/a\"b"),
        folder("[backup]\nfolder=\"/mnt/a\\\"b\\\\c\"\n", "/mnt/a\"b\\c"),
        folder("[backup]\nfolder=/mnt/a;b#c\n", "/mnt/a;b#c"),
        folder("\xEF\xBB\xBF; comment\r\n[backup]\r\nfolder=/mnt/crlf\r\n", "/mnt/crlf"),
        folder("[other-program]\nanything=at all\n[backup]\nfolder=/mnt/y\n", "/mnt/y"),
        folder("[backup]\nfolder=/mnt/\xC3\xA9t\xC3\xA9\n", "/mnt/\u00e9t\u00e9"),
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QString error;
        const Settings s = Settings::load(write("c.conf", c.text), &error);
        // Comparing with an empty QString checks that not even an empty message was written.
        EXPECT_EQ(error, QString());
        // The expected text is decoded from UTF-8 too, so the accented case compares characters,
        // not bytes.
        EXPECT_EQ(s.*c.field, QString::fromUtf8(c.expected));
    }
}

TEST_F(SettingsTest, KindsOfValue) {
    QString error;
    // The spaces around 3310 are trimmed before the number is read. Port 1 is the lowest accepted
    // value. The hyphenated key spelling counts as `show_maintenance`, and switch words ignore
    // case ("Yes").
    const Settings s = Settings::load(write("c.conf", "[database]\nport= 3310 \n[tools]\nport=1\n"
                                                      "[ui]\nshow-maintenance=Yes\n"),
                                      &error);
    EXPECT_EQ(error, QString());
    EXPECT_EQ(s.database.port, 3310);
    EXPECT_EQ(s.tools.port, 1);
    EXPECT_TRUE(s.showMaintenance);
    for (const char *off : {"false", "no", "OFF", "0"})
        EXPECT_FALSE(Settings::load(write("c.conf", QByteArray("[ui]\nshow_maintenance=") + off))
                         .showMaintenance)
            << off;
}

// Each file is refused with every message naming the file, the line and what is wrong.
TEST_F(SettingsTest, WrongFilesAreRefusedNamingLineKeyAndValue) {
    struct Case {
        QByteArray text;
        QStringList messages;
    };
    const Case cases[] = {
        {QByteArray("\x7F"
                    "ELF\x02\x01\x01\x00\x00\xFF\xFE\n\x00\x01\n",
                    15),
         {"bad.conf:1: not text", "bad.conf:2: not text"}},
        {"[database]\nport=abc\n", {"bad.conf:2: database/port='abc' is not a whole number"}},
        {"[database]\nport=98596\n", {"bad.conf:2: database/port='98596' is not within 1-65535"}},
        {"[database]\nport=0\n", {"database/port='0' is not within 1-65535"}},
        {"[database]\nport=-1\n", {"database/port='-1' is not within 1-65535"}},
        {"[database]\nport=3306.5\n", {"database/port='3306.5' is not a whole number"}},
        {"[database]\nport=99999999999999999999\n", {"is not a whole number"}},
        {"[tools]\nport=65536\n", {"tools/port='65536' is not within 1-65535"}},
        {"[ui]\nshow_maintenance=maybe\n", {"ui/show_maintenance='maybe' is not a switch"}},
        {"[schedule]\ncatch_up_backup=sometimes\n",
         {"bad.conf:2: schedule/catch_up_backup='sometimes' is not a switch"}},
        {"[schedule]\ncatch_up_repair=2\n", {"schedule/catch_up_repair='2' is not a switch"}},
        {"[state]\njournal=\n", {"bad.conf:2: state/journal='' must name a file"}},
        {"[state]\njournal=/var/lib/\n", {"state/journal='/var/lib/' must name a file"}},
        {"[state]\njournl=/j\n", {"unknown key 'journl' in [state] (known: journal)"}},
        {"[database]\nprot=3306\n", {"bad.conf:2: unknown key 'prot' in [database] (known: host"}},
        {"[backup]\nfolder=/a\nfolder=/b\n",
         {"bad.conf:3: 'backup/folder' is set again (first on line 2)"}},
        {"[ui]\nshow_maintenance=1\nshow-maintenance=1\n", {"are the same setting"}},
        {"port=3306\n", {"bad.conf:1: key 'port' is outside any [group]"}},
        {"[database\nport=3306\n",
         {"bad.conf:1: '[database' is not a group header",
          "bad.conf:2: key 'port' is outside any [group]"}},
        {"[database]\npassword secret\n", {"bad.conf:2: the line is neither [group], key=value"}},
        {"[database]\npassword=\"abc\n", {"bad.conf:2: the quoted value of 'password' must end"}},
        {"[tools]\nclient=\"/usr/bin/mariadb\n",
         {"bad.conf:2: the quoted value of 'client' must end"}},
        {"[database]\npassword=\"a\"b\"\n", {"bad.conf:2: the quoted value of 'password'"}},
        // A known group in another case would leave its keys on their defaults; said once.
        {"[Database]\nhost=h\npassword=p\n",
         {"bad.conf:2: [Database] is not a group of the console: group names are case-sensitive, "
          "write [database]"}},
        {"[backup]\nfolder=/b\n[TOOLS]\ndump=/bin/d\n", {"bad.conf:4: [TOOLS] is not a group"}},
        {"[database]\nport=x\nhost=h\nuser=u\n[log]\nfile=f\nlevel=9\n",
         {"bad.conf:2: database/port='x'", "bad.conf:7: unknown key 'level' in [log]"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QString error;
        Settings::load(write("bad.conf", c.text), &error);
        for (const QString &message : c.messages)
            EXPECT_TRUE(error.contains(message)) << error.toStdString();
        EXPECT_EQ(error.count(QLatin1Char('\n')), c.messages.size() - 1) << error.toStdString();
    }
    QString error;
    // A line without "=" is described but not quoted, so a password typed on it never shows up in
    // the message.
    Settings::load(write("bad.conf", "[database]\npassword secret\n"), &error);
    EXPECT_FALSE(error.contains(QLatin1String("secret"))) << error.toStdString();
}

TEST_F(SettingsTest, BackupRetentionAndVerifyValues) {
    // An empty file still yields every default, and no problems.
    const Settings defaults = Settings::load(write("empty.conf", ""));
    EXPECT_EQ(defaults.backup.compress, Settings::Compression::None);
    EXPECT_EQ(defaults.backup.fileMode, 0600);
    EXPECT_EQ(defaults.backup.consistency, Settings::Backup::Consistency::Auto);
    EXPECT_TRUE(defaults.retention.enabled);
    EXPECT_EQ(defaults.retention.keepDaily, 14);
    EXPECT_EQ(defaults.retention.keepWeekly, 8);
    EXPECT_EQ(defaults.retention.keepMonthly, 12);
    EXPECT_EQ(defaults.retention.minVerified, 3);
    EXPECT_EQ(defaults.verifyAt.dayOfWeek, Qt::Sunday);
    EXPECT_EQ(defaults.verifyAt.time, QTime(3, 30));
    EXPECT_EQ(defaults.drill.mode, Settings::Drill::Mode::Auto);
    EXPECT_TRUE(defaults.problems.isEmpty());

    const Settings s = Settings::load(
        write("set.conf", "[backup]\ncompress=zstd\nfile_mode=0640\n[retention]\nenabled=false\n"
                          "keep_daily=0\nkeep_weekly=2\nkeep_monthly=999999\nmin_verified=1\n"
                          "[schedule]\nverify=wed 22:05:09\n[verify]\ndrill=off\n"
                          "server=/opt/db/bin/mariadbd\nworkdir=/srv/scratch\n"));
    EXPECT_TRUE(s.problems.isEmpty()) << s.problems.values().join(' ').toStdString();
    EXPECT_EQ(s.backup.compress, Settings::Compression::Zstd);
    EXPECT_EQ(s.backup.fileMode, 0640);
    // Each consistency spelling is loaded from its own fresh file, so the checks do not depend on
    // "set.conf".
    for (const auto &[text, value] :
         {std::pair{"auto", Settings::Backup::Consistency::Auto},
          std::pair{"snapshot", Settings::Backup::Consistency::Snapshot},
          std::pair{"lock", Settings::Backup::Consistency::Lock}})
        EXPECT_EQ(Settings::load(
                      write("consistency.conf", QByteArray("[backup]\nconsistency=") + text + '\n'))
                      .backup.consistency,
                  value)
            << text;
    EXPECT_FALSE(s.retention.enabled);
    EXPECT_EQ(s.retention.keepDaily, 0);
    EXPECT_EQ(s.retention.keepWeekly, 2);
    EXPECT_EQ(s.retention.keepMonthly, 999999);
    EXPECT_EQ(s.retention.minVerified, 1);
    EXPECT_EQ(s.verifyAt.dayOfWeek, Qt::Wednesday);
    EXPECT_EQ(s.verifyAt.time, QTime(22, 5, 9));
    EXPECT_EQ(s.drill.mode, Settings::Drill::Mode::Off);
    EXPECT_EQ(s.drill.server, QStringLiteral("/opt/db/bin/mariadbd"));
    EXPECT_EQ(s.drill.workFolder, QStringLiteral("/srv/scratch"));
}

TEST_F(SettingsTest, NotifyAndMetricsValues) {
    const Settings defaults = Settings::load(write("empty.conf", ""));
    EXPECT_TRUE(defaults.notify.command.isEmpty());
    EXPECT_TRUE(defaults.notify.webhook.isEmpty());
    EXPECT_EQ(defaults.notify.on, Settings::Notify::When::Failure);
    EXPECT_FALSE(defaults.notify.heartbeat);
    EXPECT_TRUE(defaults.metricsTextfile.isEmpty());

    const Settings s = Settings::load(write(
        "set.conf", "[notify]\ncommand=mail -s \"db1 console\" 'ops@example.org'\n"
                    "webhook=https://hooks.example.org/T0/x?token=1\non=always\nheartbeat=yes\n"
                    "[metrics]\ntextfile=/var/lib/node/textfile/server_console.prom\n"));
    EXPECT_TRUE(s.problems.isEmpty()) << s.problems.values().join(' ').toStdString();
    // The command is split into arguments the way a shell would: double and single quotes group
    // words and are removed.
    EXPECT_EQ(s.notify.command, QStringList({"mail", "-s", "db1 console", "ops@example.org"}));
    // The webhook is kept as a QUrl, query string included.
    EXPECT_EQ(s.notify.webhook, QUrl(QStringLiteral("https://hooks.example.org/T0/x?token=1")));
    EXPECT_EQ(s.notify.on, Settings::Notify::When::Always);
    EXPECT_TRUE(s.notify.heartbeat);
    EXPECT_EQ(s.metricsTextfile, QStringLiteral("/var/lib/node/textfile/server_console.prom"));
    EXPECT_EQ(Settings::load(write("never.conf", "[notify]\non=never\n")).notify.on,
              Settings::Notify::When::Never);
}

TEST_F(SettingsTest, JournalCatchUpAndAlertValues) {
    const Settings s =
        Settings::load(write("set.conf", "[state]\njournal=/srv/console/runs.jsonl\n[schedule]\n"
                                         "catch_up_backup=no\ncatch_up_repair=yes\n[alert]\n"
                                         "backup_warning_hours=30\nbackup_critical_hours=72\n"));
    EXPECT_TRUE(s.problems.isEmpty()) << s.problems.values().join(' ').toStdString();
    EXPECT_EQ(s.journalFile, QStringLiteral("/srv/console/runs.jsonl"));
    EXPECT_FALSE(s.catchUp.backup);
    EXPECT_TRUE(s.catchUp.repair);
    EXPECT_EQ(s.alert.backupWarningHours, 30);
    EXPECT_EQ(s.alert.backupCriticalHours, 72);
}

// The remote keeps what the folder keeps unless told otherwise; the rest of [offsite] as written.
TEST_F(SettingsTest, OffsiteValuesAndTheirDefaults) {
    // [offsite] inherits the folder's retention key by key: keep_daily 5 comes from [retention],
    // keep_weekly 20 is set in [offsite], and keep_monthly falls back to the default 12.
    const Settings plain =
        Settings::load(write("plain.conf", "[retention]\nkeep_daily=5\nkeep_weekly=3\n[offsite]\n"
                                           "remote=vault:hospital/backups\nkeep_weekly=20\n"));
    EXPECT_TRUE(plain.problems.isEmpty()) << plain.problems.values().join(' ').toStdString();
    EXPECT_TRUE(plain.offsite.enabled());
    EXPECT_EQ(plain.offsite.encrypt, Settings::Offsite::Encrypt::Age);
    EXPECT_EQ(plain.offsite.retention.keepDaily, 5);
    EXPECT_EQ(plain.offsite.retention.keepWeekly, 20);
    EXPECT_EQ(plain.offsite.retention.keepMonthly, 12);
    EXPECT_EQ(plain.offsite.timeoutSeconds, 3600);
    EXPECT_EQ(plain.offsite.archiveDelaySeconds, 300);
    EXPECT_EQ(plain.alert.offsiteWarningHours, 30);
    EXPECT_EQ(plain.alert.offsiteCriticalHours, 54);
    // Without a remote, offsite is not enabled, whatever else the file sets.
    EXPECT_FALSE(Settings::load(write("none.conf", "[ui]\ntitle=t\n")).offsite.enabled());
}

TEST_F(SettingsTest, PointInTimeRecoveryValues) {
    const Settings s = Settings::load(write("pitr.conf", "[pitr]\narchive=off\n"
                                                         "lag_warning_seconds=60\n"
                                                         "lag_critical_seconds=120\n"
                                                         "[tools]\nbinlog=/opt/bin/binlog\n"));
    EXPECT_TRUE(s.problems.isEmpty()) << s.problems.values().join(' ').toStdString();
    EXPECT_EQ(s.pitr.archive, Settings::Pitr::Archive::Off);
    EXPECT_EQ(s.pitr.lagWarningSeconds, 60);
    EXPECT_EQ(s.pitr.lagCriticalSeconds, 120);
    EXPECT_EQ(s.tools.binlog, QStringLiteral("/opt/bin/binlog"));
}

// One per-key fault. `key` is "group/name", `value` is what is written for it, and `says` is a
// phrase the report must contain.
struct BadValue {
    const char *key;
    const char *value;
    const char *says;
    // Lets gtest print a failing parameter as key=value instead of raw bytes.
    friend void PrintTo(const BadValue &c, std::ostream *os) { *os << c.key << '=' << c.value; }
};

class SettingsBadValue : public SettingsTest, public ::testing::WithParamInterface<BadValue> {};

// Each wrong value is named with its key and file; it is never replaced silently.
TEST_P(SettingsBadValue, IsReportedWithKeyAndValue) {
    // The key is split at "/" into group and name. For example, "backup/compress" with "lz4"
    // writes "[backup]\ncompress=lz4\n".
    const QString key = QLatin1String(GetParam().key);
    const QString path = write("bad.conf", QStringLiteral("[%1]\n%2=%3\n")
                                               .arg(key.section('/', 0, 0), key.section('/', 1),
                                                    QLatin1String(GetParam().value))
                                               .toUtf8());
    // No error pointer here: a wrong value for these keys lands in `problems`, keyed by
    // "group/key", instead of failing the load.
    const Settings s = Settings::load(path);
    ASSERT_EQ(s.problems.size(), 1);
    const QString problem = s.problems.value(key);
    EXPECT_TRUE(problem.contains(key)) << problem.toStdString();
    EXPECT_TRUE(
        problem.contains(QStringLiteral("%1='%2'").arg(key, QLatin1String(GetParam().value))))
        << problem.toStdString();
    EXPECT_TRUE(problem.contains(path)) << problem.toStdString();
    EXPECT_TRUE(problem.contains(QLatin1String(GetParam().says))) << problem.toStdString();
    // `problemsIn` filters the problems by group, returning the one message for this key's group
    // and nothing for an unrelated group such as ui.
    EXPECT_EQ(s.problemsIn({key.section('/', 0, 0)}), QStringList{problem});
    EXPECT_TRUE(s.problemsIn({QStringLiteral("ui")}).isEmpty());
}

// The critical thresholds must be strictly greater than their warnings. With only the critical key
// set, the warning keeps its default, so pitr critical 300 against warning 300 is refused.
INSTANTIATE_TEST_SUITE_P(
    Keys, SettingsBadValue,
    ::testing::Values(
        BadValue{"backup/compress", "lz4", "none, gzip or zstd"},
        BadValue{"backup/compress", "GZIP", "none, gzip or zstd"},
        BadValue{"backup/file_mode", "644x", "octal"},
        BadValue{"backup/file_mode", "0800", "octal"},
        BadValue{"backup/file_mode", "0400", "owner read and write"},
        BadValue{"backup/consistency", "snapshots", "auto, snapshot or lock"},
        BadValue{"backup/consistency", "", "auto, snapshot or lock"},
        BadValue{"retention/enabled", "maybe", "is not a switch"},
        BadValue{"retention/keep_daily", "-1", "within 0-999999"},
        BadValue{"retention/keep_weekly", "eight", "whole number"},
        BadValue{"retention/keep_monthly", "1.5", "whole number"},
        BadValue{"retention/min_verified", "", "whole number"},
        BadValue{"undo/required", "always", "is not a switch"},
        BadValue{"undo/keep_days", "0", "within 1-999999"},
        BadValue{"undo/keep_days", "30d", "whole number"},
        BadValue{"schedule/verify", "Sunday", "Sunday 03:30"},
        BadValue{"schedule/verify", "Sundy 03:30", "Sunday 03:30"},
        BadValue{"schedule/verify", "Sunday 25:30", "Sunday 03:30"},
        BadValue{"verify/drill", "yes", "auto, on or off"},
        BadValue{"verify/drill", "", "auto, on or off"},
        BadValue{"verify/workdir", "scratch", "absolute folder path"},
        BadValue{"notify/on", "errors", "failure, always or never"},
        BadValue{"notify/on", "Always", "failure, always or never"},
        BadValue{"notify/webhook", "hooks.example.org/x", "http:// or https://"},
        BadValue{"notify/webhook", "ftp://hooks.example.org/x", "http:// or https://"},
        BadValue{"notify/webhook", "https://exa mple.org/", "http:// or https://"},
        BadValue{"notify/webhook", "https:///path", "http:// or https://"},
        BadValue{"notify/command", "mail -s 'oops", "not closed"},
        BadValue{"notify/heartbeat", "daily", "is not a switch"},
        BadValue{"metrics/textfile", "metrics.prom", "absolute file path"},
        BadValue{"alert/backup_warning_hours", "soon", "whole number"},
        BadValue{"alert/backup_warning_hours", "0", "within 1-999999"},
        BadValue{"alert/backup_critical_hours", "50h", "whole number"},
        BadValue{"alert/backup_critical_hours", "-2", "within 1-999999"},
        BadValue{"alert/backup_critical_hours", "20", "more than alert/backup_warning_hours (26)"},
        BadValue{"offsite/remote", "/mnt/offsite", "NAME:PATH"},
        BadValue{"offsite/remote", "--config=/x:y", "NAME:PATH"},
        BadValue{"offsite/remote", ":local:/x", "NAME:PATH"},
        BadValue{"offsite/rclone_config", "rclone.conf", "absolute file path"},
        BadValue{"offsite/recipients", "/etc/console/", "absolute file path"},
        BadValue{"offsite/encrypt", "gpg", "age or none"},
        BadValue{"offsite/encrypt", "", "age or none"},
        BadValue{"offsite/timeout", "0", "within 1-86400"},
        BadValue{"offsite/archive_delay", "5m", "whole number"},
        BadValue{"offsite/keep_daily", "-3", "within 0-999999"},
        BadValue{"alert/offsite_warning_hours", "0", "within 1-999999"},
        BadValue{"alert/offsite_critical_hours", "12",
                 "more than alert/offsite_warning_hours (30)"},
        BadValue{"pitr/archive", "yes", "auto, on or off"},
        BadValue{"pitr/lag_warning_seconds", "5m", "whole number"},
        BadValue{"pitr/lag_warning_seconds", "0", "within 1-999999"},
        BadValue{"pitr/lag_critical_seconds", "300", "more than pitr/lag_warning_seconds (300)"}),
    [](const auto &info) {
        // gtest names allow only letters, digits and underscores, so "/" becomes "_". The index
        // keeps repeated keys apart, e.g. "backup/compress" at index 1 gives "backup_compress_1".
        std::string name = std::string(info.param.key) + "_" + std::to_string(info.index);
        std::replace(name.begin(), name.end(), '/', '_');
        return name;
    });

struct TimeoutCase {
    const char *name;
    const char *key; // in the [database] group
    const char *value;
    // Zero can serve as the refusal marker because a timeout of zero is itself refused.
    int seconds; // 0: the value is refused
    friend void PrintTo(const TimeoutCase &c, std::ostream *os) { *os << c.name; }
};

class DatabaseTimeouts : public SettingsTest, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(DatabaseTimeouts, AreWholeSecondsFromOneToADayOrTheLoadFailsNamingKeyAndValue) {
    const TimeoutCase &c = GetParam();
    const QString path = write("t.conf", QByteArray("[database]\n") + c.key + '=' + c.value + '\n');
    QString error;
    const Settings s = Settings::load(path, &error);
    // The key string selects which Database member to compare; any key other than
    // `connect_timeout` means `readTimeout`.
    const int Settings::Database::*field = QByteArray(c.key) == "connect_timeout"
                                               ? &Settings::Database::connectTimeout
                                               : &Settings::Database::readTimeout;
    if (c.seconds == 0) {
        EXPECT_TRUE(error.startsWith(QStringLiteral("%1:2: database/%2='%3' is not")
                                         .arg(path, QLatin1String(c.key), QLatin1String(c.value))))
            << error.toStdString();
    } else {
        EXPECT_EQ(error, QString());
        EXPECT_EQ(s.database.*field, c.seconds);
    }
}

// Accepted values run from 1 to 86400 whole seconds, with spaces trimmed. Zero, negatives, 86401,
// fractions, lists and empty values are all refused. Each case is named by its `name` field.
INSTANTIATE_TEST_SUITE_P(Values, DatabaseTimeouts,
                         ::testing::Values(TimeoutCase{"connect_set", "connect_timeout", "3", 3},
                                           TimeoutCase{"read_set", "read_timeout", " 45 ", 45},
                                           TimeoutCase{"lowest", "connect_timeout", "1", 1},
                                           TimeoutCase{"highest", "read_timeout", "86400", 86400},
                                           TimeoutCase{"not_a_number", "connect_timeout", "ten", 0},
                                           TimeoutCase{"zero", "read_timeout", "0", 0},
                                           TimeoutCase{"negative", "read_timeout", "-5", 0},
                                           TimeoutCase{"above_a_day", "connect_timeout", "86401",
                                                       0},
                                           TimeoutCase{"fraction", "connect_timeout", "2.5", 0},
                                           TimeoutCase{"list", "read_timeout", "30,60", 0},
                                           TimeoutCase{"empty", "read_timeout", "", 0}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace sc
