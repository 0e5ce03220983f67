// The long-lived rclone of the off-site copies, real rclone on a local folder: a call is
// carried out, an upload arrives whole, and rclone's refusal comes back as the call's error; an
// rclone that cannot start or ends before it listens fails the call with the reason instead of
// hanging.
#include "backup/offsite/RcloneDaemon.h"
#include "core/Settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace sc {
namespace {

constexpr qint64 kDeadlineMs = 30000;

TEST(RcloneDaemonTest, CallsAreCarriedOutAndRefusalsSaid) {
    QTemporaryDir dir;
    const QString remote = dir.filePath(QStringLiteral("remote"));
    ASSERT_TRUE(QDir().mkpath(remote));
    QFile part(QDir(remote).filePath(QStringLiteral(".x.part")));
    ASSERT_TRUE(part.open(QIODevice::WriteOnly));
    part.write("backup");
    part.close();
    Settings settings;
    settings.offsite.timeoutSeconds = 30;
    RcloneDaemon daemon(settings);
    daemon.start(remote);

    const auto move = [&](const QString &from, const QString &to) {
        return daemon.call(QStringLiteral("operations/movefile"),
                           {{QStringLiteral("srcFs"), remote},
                            {QStringLiteral("srcRemote"), from},
                            {QStringLiteral("dstFs"), remote},
                            {QStringLiteral("dstRemote"), to}},
                           QDeadlineTimer(kDeadlineMs));
    };
    EXPECT_EQ(move(QStringLiteral(".x.part"), QStringLiteral("x")), QString());
    EXPECT_EQ(QDir(remote).entryList(QDir::Files | QDir::Hidden), QStringList{"x"});

    // Into a folder not there yet, under a name that needs quoting in a form.
    const QByteArray record = "{\"format\": 1}\n";
    const QString path = QStringLiteral("binlog/a \"b\"; c\\ ä%20.offsite.json");
    EXPECT_EQ(daemon.upload(remote, path, record, QDeadlineTimer(kDeadlineMs)), QString());
    QFile written(QDir(remote).filePath(path));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << written.fileName().toStdString();
    EXPECT_EQ(written.readAll(), record);

    const QString refused = move(QStringLiteral("missing"), QStringLiteral("y"));
    EXPECT_TRUE(refused.startsWith(QLatin1String("rclone operations/movefile failed: ")))
        << refused.toStdString();
    EXPECT_TRUE(refused.contains(QLatin1String("not found"))) << refused.toStdString();
}

TEST(RcloneDaemonTest, ADaemonThatNeverListensFailsTheCallWithTheReason) {
    const struct {
        const char *program;
        const char *says;
    } cases[] = {
        {"/nonexistent/rclone", "rclone rcd did not start"},
        {"false", "rclone rcd ended before it listened"},
        // Its error output is the reason.
        {"ls", "rclone rcd did not listen: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.program);
        Settings settings;
        settings.tools.rclone = QLatin1String(c.program);
        RcloneDaemon daemon(settings);
        daemon.start(QStringLiteral("/tmp"));
        const QString failed =
            daemon.call(QStringLiteral("rc/noop"), {}, QDeadlineTimer(kDeadlineMs));
        EXPECT_TRUE(failed.contains(QLatin1String(c.says))) << failed.toStdString();
    }
}

} // namespace
} // namespace sc
