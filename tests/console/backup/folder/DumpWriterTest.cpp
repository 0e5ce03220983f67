#include "backup/folder/DumpWriter.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace sc {
namespace {

const QByteArray kHead = "-- MariaDB dump 10.19  Distrib 10.11.19-MariaDB\n"
                         "-- CHANGE MASTER TO MASTER_USE_GTID=slave_pos;\n"
                         "-- CHANGE MASTER TO MASTER_LOG_FILE='binlog.000007', "
                         "MASTER_LOG_POS=1281;\n";
// A routine whose body holds lines that look like the tool's comments.
const QByteArray kRoutine =
    "CREATE PROCEDURE p()\nBEGIN\n"
    "-- CHANGE MASTER TO MASTER_LOG_FILE='forged.000001', MASTER_LOG_POS=4;\n"
    "-- SET GLOBAL gtid_slave_pos='9-9-9';\nSELECT 1;\nEND ;;\n";
const QByteArray kEnd = "-- SET GLOBAL gtid_slave_pos='0-1-6,1-2-9';\n"
                        "-- Dump completed on 2026-12-13 12:29:31\n";

// What the writer read of the binary-log position when the dump came in pieces of size.
struct Read {
    QString file;
    qint64 position;
    std::optional<QString> gtid;
};

Read readInPieces(const QByteArray &dump, qsizetype size) {
    QTemporaryDir dir;
    DumpWriter writer(dir.filePath(QStringLiteral("dump.part")), Compression::None, 0600);
    QString error;
    EXPECT_TRUE(writer.create(&error)) << error.toStdString();
    for (qsizetype at = 0; at < dump.size(); at += size)
        EXPECT_TRUE(writer.write(dump.mid(at, size), &error)) << error.toStdString();
    EXPECT_TRUE(writer.finish(&error)) << error.toStdString();
    return {writer.binaryLogFile(), writer.binaryLogPosition(), writer.gtidState()};
}

// The position is the first CHANGE MASTER line's and the GTID state the last line's, however
// the stream is cut, whatever a routine's body holds; lines longer than the kept start (rows)
// are no trouble.
TEST(DumpWriter, ReadsTheBinaryLogPositionAsTheToolWritesIt) {
    const QByteArray rows = "INSERT INTO t VALUES ('" + QByteArray(100000, 'x') + "');\n";
    const QByteArray dump = kHead + rows + kRoutine + kEnd;
    for (const qsizetype size : {qsizetype(1), qsizetype(7), qsizetype(4096), dump.size()}) {
        SCOPED_TRACE(size);
        const Read read = readInPieces(dump, size);
        EXPECT_EQ(read.file, QStringLiteral("binlog.000007"));
        EXPECT_EQ(read.position, 1281);
        EXPECT_EQ(read.gtid, QStringLiteral("0-1-6,1-2-9"));
    }
    const Read none =
        readInPieces("-- MariaDB dump 10.19\n" + rows + kEnd.mid(kEnd.indexOf("-- Dump")), 4096);
    EXPECT_TRUE(none.file.isEmpty());
    EXPECT_EQ(none.position, -1);
    EXPECT_FALSE(none.gtid);
}

} // namespace
} // namespace sc
