#include "core/StateFile.h"
#include "core/Journal.h"
#include "core/Log.h"
#include "core/RunLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

namespace sc {
namespace {

RunRecord record() {
    RunRecord r;
    r.time = QDateTime::currentDateTime();
    r.operation = QStringLiteral("backup");
    return r;
}

mode_t modeOf(const QString &path) {
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
}

QByteArray contentOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Each kind of state file the console writes, written at path: true, or false with the reason.
struct Writer {
    const char *name;
    std::function<bool(const QString &path, QString *error)> write;
};

const Writer kWriters[] = {
    {"journal",
     [](const QString &path, QString *error) { return Journal(path).append(record(), error); }},
    {"lock",
     [](const QString &path, QString *error) {
         // Held until the next lock is taken: the file exists as long as its lock is held.
         static std::optional<RunLock> lock;
         lock.emplace(path);
         QString holder;
         return lock->tryLock(&holder, error);
     }},
    {"log",
     [](const QString &path, QString *error) {
         const bool ok = Log::open(path, error);
         Log::close();
         return ok;
     }},
};

// Sets the umask for the test's duration.
class Umask {
public:
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }

private:
    mode_t old_;
};

// Under umask 000 the folders the console makes are 0700 and its files 0600; a file that
// already exists keeps its mode.
TEST(StateFileTest, CreatedFoldersAndFilesHaveFixedModesWhateverTheUmask) {
    const Umask open(0);
    for (const Writer &w : kWriters) {
        SCOPED_TRACE(w.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("state/console/file"));
        QString error;
        ASSERT_TRUE(w.write(path, &error)) << error.toStdString();
        EXPECT_EQ(modeOf(dir.filePath(QStringLiteral("state"))), 0700u);
        EXPECT_EQ(modeOf(dir.filePath(QStringLiteral("state/console"))), 0700u);
        EXPECT_EQ(modeOf(path), 0600u);
    }
    // An administrator's mode on an existing journal or log stays; the lock is made anew.
    for (const Writer &w : {kWriters[0], kWriters[2]}) {
        SCOPED_TRACE(w.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file"));
        QFile existing(path);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.close();
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
        QString error;
        ASSERT_TRUE(w.write(path, &error)) << error.toStdString();
        EXPECT_EQ(modeOf(path), 0640u);
    }
}

// A symbolic link (to a file, or dangling) or a folder where a state file goes is refused with
// a message naming the path and what is there; the link's target keeps its content and mode.
TEST(StateFileTest, LinkOrFolderInTheFilesPlaceIsRefusedAndLeftAlone) {
    const Umask open(0);
    struct Place {
        const char *name;
        const char *says;
        std::function<void(const QString &path, const QString &target)> make;
    };
    const Place places[] = {
        {"link", "it is a symbolic link, which the console does not follow",
         [](const QString &path, const QString &target) {
             ASSERT_TRUE(QFile::link(target, path));
         }},
        {"dangling_link", "it is a symbolic link",
         [](const QString &path, const QString &target) {
             ASSERT_TRUE(QFile::link(target + QStringLiteral(".absent"), path));
         }},
        {"folder", "it is a folder",
         [](const QString &path, const QString &) { ASSERT_TRUE(QDir().mkdir(path)); }},
    };
    for (const Writer &w : kWriters)
        for (const Place &p : places) {
            SCOPED_TRACE(std::string(w.name) + " " + p.name);
            QTemporaryDir dir;
            const QString target = dir.filePath(QStringLiteral("precious"));
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("precious\n");
            file.close();
            ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0644), 0);
            const QString path = dir.filePath(QStringLiteral("state-file"));
            p.make(path, target);
            QString error;
            EXPECT_FALSE(w.write(path, &error));
            EXPECT_TRUE(error.contains(path)) << error.toStdString();
            EXPECT_TRUE(error.contains(QLatin1String(p.says))) << error.toStdString();
            EXPECT_EQ(contentOf(target), "precious\n");
            EXPECT_EQ(modeOf(target), 0644u);
            EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".absent")));
        }
}

// A state folder that cannot be made (a file in the way: root may write anywhere else) is
// said, with the folder, not taken for a lock that another console holds.
TEST(StateFileTest, AFolderThatCannotBeMadeIsSaid) {
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    for (const Writer &w : kWriters) {
        SCOPED_TRACE(w.name);
        QString error;
        EXPECT_FALSE(w.write(dir.filePath(QStringLiteral("file/state/x")), &error));
        EXPECT_TRUE(error.contains(QStringLiteral("cannot create the folder %1")
                                       .arg(dir.filePath(QStringLiteral("file/state")))))
            << error.toStdString();
    }
}

} // namespace
} // namespace sc
