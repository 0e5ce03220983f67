#include "core/Journal.h"
#include "core/Log.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace sc {
namespace {

RunRecord outcome(const QString &operation, bool ok, const QString &reason = {}) {
    RunRecord r;
    r.time = QDateTime(QDate(2026, 12, 13), QTime(18, 4, 7, 250), QTimeZone(3600));
    r.operation = operation;
    r.trigger = RunRecord::Trigger::Schedule;
    r.event = RunRecord::Event::Outcome;
    r.ok = ok;
    r.reason = reason;
    r.durationMs = 1234;
    return r;
}

void expectSame(const RunRecord &a, const RunRecord &b) {
    EXPECT_EQ(a.time, b.time);
    EXPECT_EQ(a.time.offsetFromUtc(), b.time.offsetFromUtc());
    EXPECT_EQ(a.operation, b.operation);
    EXPECT_EQ(a.trigger, b.trigger);
    EXPECT_EQ(a.event, b.event);
    EXPECT_EQ(a.ok, b.ok);
    EXPECT_EQ(a.reason, b.reason);
    EXPECT_EQ(a.durationMs, b.durationMs);
    EXPECT_EQ(a.file, b.file);
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(a.retries, b.retries);
}

class JournalTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("state/journal.jsonl")); }
    QString logText() const {
        QFile log(dir.filePath(QStringLiteral("log")));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }
    void SetUp() override { ASSERT_TRUE(Log::open(dir.filePath(QStringLiteral("log")))); }
    void TearDown() override { Log::close(); }
};

// Every kind of record comes back as it went in, in order, from a private file in a folder
// that did not exist.
TEST_F(JournalTest, RecordsComeBackInOrderFromAPrivateFile) {
    RunRecord start;
    start.time = QDateTime(QDate(2026, 12, 13), QTime(18, 4, 0), QTimeZone(-5 * 3600));
    start.operation = QStringLiteral("backup");
    start.trigger = RunRecord::Trigger::CatchUp;
    RunRecord backup = outcome(QStringLiteral("backup"), true);
    backup.file = QStringLiteral("/mnt/backup/BACKUP20261213180400.sql.zst");
    backup.size = 7'000'000'000;
    backup.retries = 2;
    RunRecord failed = outcome(QStringLiteral("stock-reset"), false,
                               QStringLiteral("lost the server: \"quoted\" and\nnew line"));
    failed.trigger = RunRecord::Trigger::Button;
    failed.durationMs = -1;
    RunRecord drill = outcome(QStringLiteral("drill"), false, QStringLiteral("ünïcode"));
    drill.trigger = RunRecord::Trigger::CommandLine;
    const QList<RunRecord> records = {start, backup, failed, drill};

    const Journal journal(path());
    for (const RunRecord &r : records) {
        QString error;
        ASSERT_TRUE(journal.append(r, &error)) << error.toStdString();
    }
    const QList<RunRecord> back = journal.read();
    ASSERT_EQ(back.size(), records.size());
    for (qsizetype i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        expectSame(back[i], records[i]);
    }
    const auto modeBits = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                          QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                          QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFileInfo(path()).permissions() & modeBits,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), records.size() + 1); // one line each, then the last newline
    EXPECT_TRUE(lines[0].contains("\"time\":\"2026-12-13T18:04:00.000-05:00\"")) << lines[0].data();
    EXPECT_TRUE(lines[0].contains("\"trigger\":\"catch-up\"")) << lines[0].data();
    EXPECT_TRUE(lines[0].contains("\"event\":\"start\"")) << lines[0].data();
    EXPECT_FALSE(lines[0].contains("\"ok\"")) << lines[0].data();
    EXPECT_TRUE(lines[1].contains("\"size\":7000000000")) << lines[1].data();
    EXPECT_TRUE(lines[1].contains("\"retries\":2")) << lines[1].data();
    EXPECT_FALSE(lines[2].contains("\"retries\"")) << lines[2].data();
    EXPECT_TRUE(lines[2].contains("\"trigger\":\"button\"")) << lines[2].data();
    EXPECT_TRUE(lines[3].contains("\"trigger\":\"command line\"")) << lines[3].data();
}

// Past the limit the file becomes journal.jsonl.1 (replacing an older one) and a new one
// begins; reading gives the old file's records first, nothing lost but the oldest file.
TEST_F(JournalTest, RotatesAtTheLimitKeepingOneOldFile) {
    const qsizetype lineSize = Journal::toLine(outcome(QStringLiteral("repair"), true)).size() + 1;
    const Journal journal(path(), 3 * lineSize);
    for (int i = 0; i < 8; ++i) {
        RunRecord r = outcome(QStringLiteral("repair"), true);
        r.durationMs = 1000 + i; // same line length, told apart
        ASSERT_TRUE(journal.append(r));
    }
    // Files of 3: records 0-2, 3-5 (now .1), 6-7 (current).
    EXPECT_EQ(QFileInfo(path()).size(), 2 * lineSize);
    EXPECT_EQ(QFileInfo(journal.oldPath()).size(), 3 * lineSize);
    EXPECT_EQ(journal.oldPath(), path() + QStringLiteral(".1"));
    const QList<RunRecord> back = journal.read();
    ASSERT_EQ(back.size(), 5);
    for (qsizetype i = 0; i < back.size(); ++i)
        EXPECT_EQ(back[i].durationMs, 1003 + i);
    EXPECT_EQ(Journal::kRotateBytes, 10 * 1024 * 1024);
}

// A torn last line (power cut), a line another program wrote, records with a wrong field:
// each is skipped with one log line naming file and line; the records around them are kept.
TEST_F(JournalTest, LinesThatAreNotRecordsAreSkippedWithOneLogLineEach) {
    const Journal journal(path());
    ASSERT_TRUE(journal.append(outcome(QStringLiteral("backup"), true)));
    const QByteArray good = Journal::toLine(outcome(QStringLiteral("repair"), false, "x"));
    struct Bad {
        QByteArray line;
        const char *says;
    };
    const Bad bad[] = {
        {good.left(good.size() / 2), "not JSON"},
        {"[1,2,3]", "not a JSON object"},
        {"\"text\"", "skipped: not"}, // a scalar: not JSON to some Qt versions
        {QByteArray(good).replace("2026-12-13T", "2026-13-13T"), "\"time\""},
        {QByteArray(good).replace("\"operation\":\"repair\"", "\"operation\":\"\""),
         "\"operation\""},
        {QByteArray(good).replace("\"schedule\"", "\"cron\""), "\"trigger\""},
        {QByteArray(good).replace("\"outcome\"", "\"end\""), "\"event\""},
        {QByteArray(good).replace("\"ok\":false", "\"ok\":\"no\""), "\"ok\""},
        {QByteArray(good).replace("\"ok\":false,", ""), "\"ok\""},
        {QByteArray(good).replace("\"duration_ms\":1234", "\"duration_ms\":-5"), "\"duration_ms\""},
        {QByteArray(good).replace("\"duration_ms\":1234", "\"duration_ms\":1.5"),
         "\"duration_ms\""},
        {QByteArray(good).replace("\"reason\":\"x\"", "\"reason\":7"), "\"reason\""},
        {QByteArray(good).replace("}", ",\"size\":\"big\"}"), "\"size\""},
        {QByteArray(good).replace("}", ",\"file\":[]}"), "\"file\""},
        {QByteArray(good).replace("}", ",\"retries\":-1}"), "\"retries\""},
        {QByteArray("\xff\xfe\x00garbage", 10), "not JSON"},
    };
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::Append));
    for (const Bad &b : bad)
        file.write(b.line + '\n');
    file.close();
    ASSERT_TRUE(journal.append(outcome(QStringLiteral("verify"), true)));
    // The torn line again, last and without its newline, as a power cut leaves it.
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(good.left(10));
    file.close();

    const QList<RunRecord> back = journal.read();
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].operation, QStringLiteral("backup"));
    EXPECT_EQ(back[1].operation, QStringLiteral("verify"));
    const QStringList logLines = logText().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(logLines.size(), std::size(bad) + 1);
    for (qsizetype i = 0; i < qsizetype(std::size(bad)); ++i) {
        SCOPED_TRACE(bad[i].line.toStdString());
        EXPECT_TRUE(logLines[i].contains(QStringLiteral("%1:%2 skipped").arg(path()).arg(i + 2)))
            << logLines[i].toStdString();
        EXPECT_TRUE(logLines[i].contains(QLatin1String(bad[i].says))) << logLines[i].toStdString();
    }
    EXPECT_TRUE(logLines.last().contains(QStringLiteral(":%1 skipped").arg(std::size(bad) + 3)));
}

// After a power cut mid-write the file ends in a torn line: the next record starts a line of
// its own, so that only the torn line is lost (skipped with a log line, as any line that is not
// a record).
TEST_F(JournalTest, ARecordAfterATornLastLineStartsALineOfItsOwn) {
    const Journal journal(path());
    ASSERT_TRUE(journal.append(outcome(QStringLiteral("backup"), true)));
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(Journal::toLine(outcome(QStringLiteral("repair"), true)).left(25));
    file.close();
    ASSERT_TRUE(journal.append(outcome(QStringLiteral("verify"), false, "x")));
    ASSERT_TRUE(journal.append(outcome(QStringLiteral("prune"), true)));

    const QList<RunRecord> back = journal.read();
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(back[0].operation, QStringLiteral("backup"));
    expectSame(back[1], outcome(QStringLiteral("verify"), false, "x"));
    EXPECT_EQ(back[2].operation, QStringLiteral("prune"));
    const QStringList logLines = logText().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(logLines.size(), 1);
    EXPECT_TRUE(logLines[0].contains(QStringLiteral("%1:2 skipped: not JSON").arg(path())))
        << logLines[0].toStdString();
}

// No journal yet is an empty one; a journal that cannot be written says why and where.
TEST_F(JournalTest, MissingFileIsEmptyAndUnwritablePlaceIsAnError) {
    EXPECT_TRUE(Journal(path()).read().isEmpty());
    EXPECT_TRUE(logText().isEmpty());

    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const Journal inAFile(dir.filePath(QStringLiteral("file/journal.jsonl")));
    QString error;
    EXPECT_FALSE(inAFile.append(outcome(QStringLiteral("backup"), true), &error));
    EXPECT_TRUE(error.contains(dir.filePath(QStringLiteral("file")))) << error.toStdString();
}

} // namespace
} // namespace sc
