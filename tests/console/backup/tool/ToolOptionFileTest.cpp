/*
 * Checks the option file made for the client tools. It sits in its own folder under
 * XDG_RUNTIME_DIR, named after this process's id and start time and closed to group and others. It
 * holds the [client] user, password and connection lines, and its folder goes when the object is
 * destroyed. removeAbandoned clears such folders left by processes that have ended, and only
 * those.
 */
#include "backup/tool/ToolOptionFile.h"
#include "core/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace sc {
namespace {

// Field 22 of /proc/self/stat: this process's start time.
QString ownStartTime() {
    QFile stat(QStringLiteral("/proc/self/stat"));
    EXPECT_TRUE(stat.open(QIODevice::ReadOnly));
    const QByteArray text = stat.readAll();
    // The command name in stat sits in parentheses and may hold spaces, so fields are counted
    // after the last ')'. Skipping ") " makes field 3 index 0, so index 19 is field 22.
    return QString::fromLatin1(text.mid(text.lastIndexOf(')') + 2).split(' ').value(19));
}

class ToolOptionFileTest : public ::testing::Test {
protected:
    QTemporaryDir runtime;
    // Each test gets a fresh runtime folder, so created folders land there and never in the real
    // one.
    void SetUp() override { qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8()); }
    void TearDown() override { qunsetenv("XDG_RUNTIME_DIR"); }
};

TEST_F(ToolOptionFileTest, LivesInTheRuntimeFolderNamedAfterItsProcess) {
    QString error;
    auto file = ToolOptionFile::create(Settings{}, &error);
    ASSERT_TRUE(file) << error.toStdString();
    const QFileInfo folder(QFileInfo(file->path()).absolutePath());
    EXPECT_EQ(folder.absolutePath(), QFileInfo(runtime.path()).absoluteFilePath());
    EXPECT_TRUE(folder.fileName().startsWith(
        QStringLiteral("server-console-%1-%2-").arg(::getpid()).arg(ownStartTime())))
        << folder.fileName().toStdString();
    // 0x0077 covers the group and other bits of QFile::Permissions; none may be set.
    EXPECT_EQ(folder.permissions() & 0x0077, 0);
    file.reset();
    EXPECT_FALSE(QFileInfo::exists(folder.absoluteFilePath()));
}

// The lines that say where the tools connect: without a socket of their own they would go to
// their default socket, ignoring the port and a host named "localhost".
TEST_F(ToolOptionFileTest, SaysWhereTheToolConnects) {
    const struct {
        ClientTarget target;
        QByteArray lines;
    } cases[] = {
        {{}, ""},
        {{QStringLiteral("/run/s.sock"), {}, 0, {}, {}}, "socket=\"/run/s.sock\"\n"},
        {{QStringLiteral("/run/s.sock"), {}, 3307, {}, {}}, "socket=\"/run/s.sock\"\nport=3307\n"},
        {{{}, {}, 3307, {}, {}}, "port=3307\nprotocol=tcp\n"},
        {{{}, QStringLiteral("localhost"), 0, {}, {}}, "host=\"localhost\"\nprotocol=tcp\n"},
        {{{}, QStringLiteral("db.example"), 3310, {}, {}},
         "host=\"db.example\"\nport=3310\nprotocol=tcp\n"},
    };
    // From the table: a socket alone gives only socket=. A port next to a socket is written but
    // adds no protocol line. A host or port without a socket adds protocol=tcp, "localhost"
    // included.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lines.toStdString());
        QString error;
        ClientTarget target = c.target;
        target.user = QStringLiteral("u");
        target.password = QStringLiteral("p");
        auto file = ToolOptionFile::create(target, &error);
        ASSERT_TRUE(file) << error.toStdString();
        QFile text(file->path());
        ASSERT_TRUE(text.open(QIODevice::ReadOnly));
        EXPECT_EQ(text.readAll(), "[client]\nuser=\"u\"\npassword=\"p\"\n" + c.lines);
    }
}

// Only folders of this user whose process has ended go: a live process's folder stays, also
// when a process that ended left one under a number now reused.
TEST_F(ToolOptionFileTest, RemovesOnlyTheFoldersOfEndedProcesses) {
    const QString self = QString::number(::getpid());
    const QString start = ownStartTime();
    // Only the first name is this process's own folder. The same pid with a different start time
    // stands for an ended process whose pid was reused, and a pid that cannot exist is ended. A
    // name without the random suffix, or without the prefix, is left alone.
    const struct {
        QString name;
        bool removed;
    } folders[] = {
        {QStringLiteral("server-console-%1-%2-AbC123").arg(self, start), false},
        {QStringLiteral("server-console-%1-1%2-AbC123").arg(self, start), true},
        {QStringLiteral("server-console-999999999-%1-zz9Zz9").arg(start), true},
        {QStringLiteral("server-console-%1-%2").arg(self, start), false},
        {QStringLiteral("server-console-notes"), false},
        {QStringLiteral("other-999999999-1-AbC123"), false},
    };
    for (const auto &f : folders) {
        // A subfolder and a file in each folder make removal clear the folder's contents, not just
        // an empty folder.
        ASSERT_TRUE(QDir(runtime.path()).mkpath(f.name + QStringLiteral("/inner")));
        QFile secret(runtime.filePath(f.name + QStringLiteral("/client.cnf")));
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    }
    QStringList removed;
    QStringList failed;
    ToolOptionFile::removeAbandoned(&removed, &failed);
    EXPECT_EQ(failed, QStringList());
    for (const auto &f : folders) {
        SCOPED_TRACE(f.name.toStdString());
        EXPECT_EQ(QFileInfo::exists(runtime.filePath(f.name)), !f.removed);
        EXPECT_EQ(removed.contains(runtime.filePath(f.name)), f.removed);
    }
}

} // namespace
} // namespace sc
