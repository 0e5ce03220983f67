#include "backup/folder/DumpWriter.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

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

// What the writer read of the binary-log position, and its hash, when the dump came in pieces
// of size through write(), or (size 0) when the tool wrote it into the file itself in two
// halves.
struct Read {
    QString file;
    qint64 position;
    std::optional<QString> gtid;
    QString sha256;
    qint64 size;
};

Read readInPieces(const QByteArray &dump, qsizetype size) {
    QTemporaryDir dir;
    DumpWriter writer(dir.filePath(QStringLiteral("dump.part")), Compression::None, 0600);
    QString error;
    EXPECT_TRUE(writer.create(&error)) << error.toStdString();
    // The tool writes the file itself; the writer catches up in the middle.
    for (const QByteArray &half : {dump.left(dump.size() / 2), dump.mid(dump.size() / 2)}) {
        if (size > 0)
            break;
        EXPECT_EQ(::write(writer.fileForTool(), half.constData(), size_t(half.size())),
                  half.size());
        EXPECT_TRUE(writer.catchUp(&error)) << error.toStdString();
    }
    for (qsizetype at = 0; size > 0 && at < dump.size(); at += size)
        EXPECT_TRUE(writer.write(dump.mid(at, size), &error)) << error.toStdString();
    EXPECT_TRUE(writer.finish(&error)) << error.toStdString();
    return {writer.binaryLogFile(), writer.binaryLogPosition(), writer.gtidState(), writer.sha256(),
            writer.size()};
}

// The position is the first CHANGE MASTER line's and the GTID state the last line's, however
// the stream is cut, whatever a routine's body holds; lines longer than the kept start (rows)
// are no trouble. The hash is the file's, read back when the tool wrote the file itself.
TEST(DumpWriter, ReadsTheBinaryLogPositionAsTheToolWritesIt) {
    const QByteArray rows = "INSERT INTO t VALUES ('" + QByteArray(1500000, 'x') + "');\n";
    const QByteArray dump = kHead + rows + kRoutine + kEnd;
    const QString sha256 =
        QString::fromLatin1(QCryptographicHash::hash(dump, QCryptographicHash::Sha256).toHex());
    for (const qsizetype size : {qsizetype(0), qsizetype(7), qsizetype(4096), dump.size()}) {
        SCOPED_TRACE(size);
        const Read read = readInPieces(dump, size);
        EXPECT_EQ(read.file, QStringLiteral("binlog.000007"));
        EXPECT_EQ(read.position, 1281);
        EXPECT_EQ(read.gtid, QStringLiteral("0-1-6,1-2-9"));
        EXPECT_EQ(read.sha256, sha256);
        EXPECT_EQ(read.size, dump.size());
    }
    const Read none =
        readInPieces("-- MariaDB dump 10.19\n" + rows + kEnd.mid(kEnd.indexOf("-- Dump")), 4096);
    EXPECT_TRUE(none.file.isEmpty());
    EXPECT_EQ(none.position, -1);
    EXPECT_FALSE(none.gtid);
}

} // namespace
} // namespace sc
