#include "core/Settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace sc {
namespace {

class SettingsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
        qputenv("XDG_STATE_HOME", dir.filePath("state").toUtf8());
        qunsetenv("SERVER_CONSOLE_CONFIG");
    }
    void TearDown() override {
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_STATE_HOME");
        qunsetenv("SERVER_CONSOLE_CONFIG");
    }
    QString write(const QString &relative, const QByteArray &text,
                  QFileDevice::Permissions permissions = QFileDevice::ReadOwner |
                                                         QFileDevice::WriteOwner) {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        file.setPermissions(permissions);
        return path;
    }
};

TEST_F(SettingsTest, LookupOrder) {
    const QString xdg = write("config/server-console/server-console.conf", "");
    EXPECT_EQ(Settings::locate({}), xdg);
    const QString fromEnv = write("env.conf", "");
    qputenv("SERVER_CONSOLE_CONFIG", fromEnv.toUtf8());
    EXPECT_EQ(Settings::locate({}), fromEnv);
    EXPECT_EQ(Settings::locate(QStringLiteral("/explicit.conf")), QStringLiteral("/explicit.conf"));
}

TEST_F(SettingsTest, DefaultsWithoutAFile) {
    const Settings s = Settings::load({});
    EXPECT_EQ(s.database.host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(s.database.port, 3306);
    EXPECT_TRUE(s.database.socket.isEmpty());
    EXPECT_EQ(s.database.name, QStringLiteral("hospital"));
    EXPECT_EQ(s.database.user, QStringLiteral("root"));
    EXPECT_EQ(s.database.password, Settings::defaultPassword());
    EXPECT_TRUE(s.backupFolder.isEmpty());
    EXPECT_EQ(s.logFile, dir.filePath("state/server-console/server-console.log"));
    EXPECT_EQ(s.title, QStringLiteral("Server Management"));
    EXPECT_FALSE(s.showMaintenance);
    EXPECT_TRUE(s.tools.dump.endsWith(QLatin1String("dump")));
    EXPECT_TRUE(s.tools.check.endsWith(QLatin1String("check")));
}

TEST_F(SettingsTest, FileValuesOverrideDefaults) {
    const QString path = write("c.conf", "[database]\nhost=db.example\nport=3307\nsocket=/run/s\n"
                                         "user=maint\npassword=secret\n[tools]\ndump=/opt/dump\n"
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
    EXPECT_EQ(s.tools.port, QStringLiteral("3309"));
    EXPECT_EQ(s.backupFolder, QStringLiteral("/mnt/backup"));
    EXPECT_EQ(s.title, QStringLiteral("Console"));
    EXPECT_TRUE(s.showMaintenance);
    EXPECT_FALSE(s.passwordReadableByOthers);
}

// The example the package ships reads as a settings file: its values arrive, its commented
// keys keep their defaults.
TEST_F(SettingsTest, ShippedExampleLoads) {
    QString error;
    const Settings s = Settings::load(
        QStringLiteral(SC_SOURCE_DIR "/packaging/server-console.conf.example"), &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(s.database.host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(s.database.name, QStringLiteral("hospital"));
    EXPECT_EQ(s.database.password, QStringLiteral("CHANGE-ME"));
    EXPECT_TRUE(s.database.socket.isEmpty());
    EXPECT_EQ(s.backupFolder, QStringLiteral("/srv/backup/hospital"));
    EXPECT_EQ(s.title, QStringLiteral("Server Management"));
    EXPECT_FALSE(s.showMaintenance);
}

TEST_F(SettingsTest, PasswordReadableByOthersIsFlagged) {
    const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther;
    EXPECT_TRUE(Settings::load(write("open.conf", "[database]\npassword=x\n", open))
                    .passwordReadableByOthers);
    EXPECT_FALSE(
        Settings::load(write("nopw.conf", "[database]\nhost=h\n", open)).passwordReadableByOthers);
}

TEST_F(SettingsTest, MissingExplicitFileIsAnError) {
    QString error;
    Settings::load(dir.filePath("absent.conf"), &error);
    EXPECT_TRUE(error.contains(QLatin1String("absent.conf")));
}

} // namespace
} // namespace sc
