#include "backup/binlog/BinlogArchiver.h"

#include "backup/VerifyOperation.h"
#include "backup/binlog/ArchiveChain.h"
#include "backup/folder/Manifest.h"
#include "console/backup/ToolTestSupport.h"
#include "console/core/RecordingReporter.h"
#include "core/Settings.h"
#include "support/TestSupport.h"
#include "support/ThrowawayServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace sc {
namespace {

class BinlogArchiverTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (test::testDatabaseConfig().isEmpty())
            GTEST_SKIP() << "no test server";
        server_.emplace();
        settings_ = Settings::load(server_->config());
        settings_.backupFolder = backups_.path();
        settings_.backup.fileMode = 0640;
        db_.emplace(settings_);
        db_->query(QStringLiteral("CREATE TABLE notes (id INT PRIMARY KEY, text VARCHAR(40))"));
    }

    QString archive() const { return BinlogArchiver::folderOf(settings_); }
    QString serverFile(const QString &name) const {
        return QFileInfo(server_->config()).dir().filePath(QStringLiteral("data/") + name);
    }
    std::optional<ArchiveChain> chain(bool checkContent = false) const {
        QString error;
        std::optional<ArchiveChain> read = ArchiveChain::read(archive(), checkContent, &error);
        EXPECT_TRUE(read) << error.toStdString();
        return read;
    }
    // A binary-log file without the "in use" flag of its first event: the server keeps it set in
    // a file it was writing when it crashed, and sends it cleared.
    static QByteArray contentOf(const QString &path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        QByteArray content = file.readAll();
        if (content.size() > 21)
            content[21] = char(content[21] & ~1);
        return content;
    }
    // Whether the archive holds every transaction the server has written, within a minute.
    bool caughtUp() {
        return test::waitForArchive(archive(),
                                    db_->lastValue(QStringLiteral("SELECT @@gtid_binlog_pos")));
    }
    void write(int from, int count) {
        for (int id = from; id < from + count; ++id)
            db_->query(QStringLiteral("INSERT INTO notes VALUES (%1, 'note %1')").arg(id));
    }
    // The failures the archiver tells, as they come.
    void listen(BinlogArchiver &archiver) {
        QObject::connect(&archiver, &BinlogArchiver::recorded, [this](const RunRecord &record) {
            if (!record.ok)
                failures_.append(record.reason);
        });
    }

    QStringList failures_;

    std::optional<test::ThrowawayServer> server_;
    QTemporaryDir backups_;
    Settings settings_;
    std::optional<test::ServerConnection> db_;
};

// The stream keeps a byte-identical, durable, indexed copy through rotations and a server that
// crashes and comes back; the chain has no gap.
TEST_F(BinlogArchiverTest, KeepsAnUnbrokenCopyThroughRotationsAndAServerCrash) {
    test::LogCapture log;
    BinlogArchiver archiver(settings_);
    listen(archiver);
    archiver.start();
    // Without a backup or an index the stream starts at the server's newest file: it must have
    // chosen it before the rotation below, or it starts after it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return log.text().contains("archive: streaming the binary log from binlog.000001"); },
        30000))
        << log.text().toStdString();
    write(1, 20);
    db_->query(QStringLiteral("FLUSH BINARY LOGS"));
    write(21, 20);
    ASSERT_TRUE(caughtUp()) << log.text().toStdString();

    server_->kill();
    server_->start();
    db_.emplace(settings_);
    write(41, 20);
    db_->query(QStringLiteral("FLUSH BINARY LOGS"));
    write(61, 5);
    ASSERT_TRUE(caughtUp()) << log.text().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return chain()->index().files().size() >= 3; }, 30000));

    const std::optional<ArchiveChain> archived = chain(true);
    ASSERT_TRUE(archived);
    EXPECT_TRUE(archived->breaks().isEmpty()) << archived->breaks().value(0).reason.toStdString();
    EXPECT_EQ(failures_, QStringList()) << log.text().toStdString();
    for (const ArchivedFile &file : archived->index().files()) {
        EXPECT_EQ(contentOf(QDir(archive()).filePath(file.name)), contentOf(serverFile(file.name)))
            << file.name.toStdString();
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(QDir(archive()).filePath(file.name)).constData(), &st),
                  0);
        EXPECT_EQ(st.st_mode & 0777, 0640u) << file.name.toStdString();
    }
    // One line when the stream failed, one when it ran again: not one per try.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return log.text().contains("archive: streaming again"); }, 20000))
        << log.text().toStdString();
    EXPECT_EQ(log.text().count("binary-log stream ended"), 1) << log.text().toStdString();

    // A flipped byte in an archived file: the content check finds it.
    const QString damaged = QDir(archive()).filePath(archived->index().files().first().name);
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.seek(200);
    const char byte = file.read(1)[0];
    file.seek(200);
    file.write(QByteArray(1, char(byte ^ 0x20)));
    file.close();
    const std::optional<ArchiveChain> checked = chain(true);
    ASSERT_TRUE(checked);
    ASSERT_EQ(checked->breaks().size(), 1);
    EXPECT_TRUE(checked->breaks()[0].reason.contains("is damaged"))
        << checked->breaks()[0].reason.toStdString();
    // And so does the weekly verify.
    VerifyOperation verify(settings_);
    test::RecordingReporter reporter;
    QSignalSpy verified(&verify, &VerifyOperation::finished);
    verify.run(reporter);
    ASSERT_TRUE(test::waitForSignal(verified));
    EXPECT_FALSE(verified.value(0).value(0).toBool());
    EXPECT_TRUE(verify.failure().contains(QStringLiteral("the binary-log archive is damaged: the "
                                                         "archived file %1 is damaged")
                                              .arg(archived->index().files().first().name)))
        << verify.failure().toStdString();
}

// Files the server purged while no console ran: a gap, told as a failed "archive" outcome; a
// backup from before it has no unbroken chain, one from after it has.
TEST_F(BinlogArchiverTest, APurgeWhileTheConsoleIsDownIsAGap) {
    test::LogCapture log;
    BinaryLogPosition before{true, db_->query(QStringLiteral("SHOW MASTER STATUS")).value(0), 4,
                             db_->lastValue(QStringLiteral("SELECT @@gtid_binlog_pos"))};
    {
        BinlogArchiver archiver(settings_);
        archiver.start();
        write(1, 5);
        ASSERT_TRUE(caughtUp()) << log.text().toStdString();
    }
    write(6, 5);
    db_->query(QStringLiteral("FLUSH BINARY LOGS"));
    write(11, 5);
    db_->query(QStringLiteral("FLUSH BINARY LOGS"));
    const QString current = db_->query(QStringLiteral("SHOW MASTER STATUS")).value(0);
    db_->query(QStringLiteral("PURGE BINARY LOGS TO '%1'").arg(current));
    write(16, 5);

    BinlogArchiver archiver(settings_);
    listen(archiver);
    archiver.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failures_.isEmpty(); }, 30000))
        << log.text().toStdString();
    EXPECT_TRUE(failures_.first().contains("gap in the binary-log archive"))
        << failures_.first().toStdString();
    ASSERT_TRUE(caughtUp());
    const std::optional<ArchiveChain> archived = chain();
    EXPECT_FALSE(archived->gapAfter(before).isEmpty());
    const BinaryLogPosition after{true, current, 4, QString()};
    EXPECT_EQ(archived->gapAfter(after), QString());
}

} // namespace
} // namespace sc
