/*
 * Tests for ArchiveIndex. write() must create the index file with the requested mode, and read()
 * must return the same entries; a folder with no index reads as an empty archive. parse() must
 * refuse malformed text with a message naming the line and the fault. Entries are built by file()
 * from GTID state strings, with a fixed size, digest and pair of times.
 */
#include "backup/binlog/ArchiveIndex.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace sc {
namespace {

// 64 lowercase hex digits, the shape of a SHA-256 digest; the "sha" case upper-cases it to show
// that only lowercase is accepted.
const QByteArray kSha(64, 'a');

ArchivedFile file(const char *name, const char *start, const char *end) {
    // An empty start string must parse to an empty state, as the first entry uses; the second time
    // is later than the first.
    return {QString::fromLatin1(name),
            4096,
            QString::fromLatin1(kSha),
            *GtidState::parse(QString::fromLatin1(start)),
            *GtidState::parse(QString::fromLatin1(end)),
            1765600000,
            1765600060};
}

TEST(ArchiveIndexTest, WrittenInOneStepWithItsModeAndReadBackAsWritten) {
    QTemporaryDir dir;
    ArchiveIndex index;
    index.add(file("binlog.000001", "", "0-1-12"));
    index.add(file("binlog.000002", "0-1-12", "0-1-40,1-2-3"));
    QString error;
    ASSERT_TRUE(index.write(dir.path(), 0640, &error)) << error.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.filePath(ArchiveIndex::kFileName)).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    const std::optional<ArchiveIndex> back = ArchiveIndex::read(dir.path(), &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(back->files(), index.files());
    // The second domain of the end state, 1-2-3, has sequence 3.
    EXPECT_EQ(back->files()[1].end.domains().value(1).sequence, 3u);
    // No index yet: an empty archive.
    QTemporaryDir empty;
    // The folder holds no index file at all, and read() still succeeds.
    ASSERT_TRUE(ArchiveIndex::read(empty.path(), &error));
}

struct BadIndex {
    const char *name;
    QByteArray text;
    const char *says;
};

class ArchiveIndexBadInput : public ::testing::TestWithParam<BadIndex> {};

TEST_P(ArchiveIndexBadInput, IsRefusedNamingTheLineAndWhatIsWrong) {
    QString error;
    EXPECT_FALSE(ArchiveIndex::parse(GetParam().text, &error));
    EXPECT_TRUE(error.contains(QLatin1String(GetParam().says))) << error.toStdString();
}

const QByteArray kHead = QByteArray(ArchiveIndex::kHeader) + '\n';
// Seven tab-separated fields: name, size, digest, start state ("-" when empty), end state, and two
// times in order, ending with a line break.
const QByteArray kGood = "binlog.000001\t4096\t" + kSha + "\t-\t0-1-12\t1\t2\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, ArchiveIndexBadInput,
    ::testing::Values(
        BadIndex{"no_header", kGood, "line 1 is not"},
        BadIndex{"no_final_break", kHead + kGood.chopped(1), "no line break"},
        BadIndex{"fields", kHead + "binlog.000001\t4096\n", "line 2: 2 fields, not 7"},
        BadIndex{"name_with_slash",
                 kHead + "../binlog.000001\t4096\t" + kSha + "\t-\t0-1-12\t1\t2\n", "file name"},
        BadIndex{"hidden_name", kHead + ".binlog\t4096\t" + kSha + "\t-\t0-1-12\t1\t2\n",
                 "file name"},
        BadIndex{"size", kHead + "binlog.000001\t-5\t" + kSha + "\t-\t0-1-12\t1\t2\n", "size"},
        BadIndex{"sha", kHead + "binlog.000001\t4096\t" + kSha.toUpper() + "\t-\t0-1-12\t1\t2\n",
                 "SHA-256"},
        BadIndex{"gtid", kHead + "binlog.000001\t4096\t" + kSha + "\t-\t0-1\t1\t2\n",
                 "end GTID state"},
        BadIndex{"gtid_domain_twice",
                 kHead + "binlog.000001\t4096\t" + kSha + "\t0-1-2,0-1-3\t0-1-12\t1\t2\n",
                 "start GTID state"},
        BadIndex{"times_backwards", kHead + "binlog.000001\t4096\t" + kSha + "\t-\t0-1-12\t5\t2\n",
                 "last event time"},
        BadIndex{"twice", kHead + kGood + kGood, "line 3: the file binlog.000001 is listed twice"},
        BadIndex{"not_utf8", kHead + "binlog.\xff\n", "not UTF-8"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace sc
