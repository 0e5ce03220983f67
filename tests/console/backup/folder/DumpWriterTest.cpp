#include "backup/folder/DumpWriter.h"
#include "backup/folder/Decompressor.h"

#include <QCryptographicHash>
#include <QFile>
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
// of size through the pipe to the pump (compressed with gzip), or (size 0) when the tool wrote
// it into the file itself in two halves.
struct Read {
    QString file;
    qint64 position;
    std::optional<QString> gtid;
    QString sha256;
    qint64 size;
};

Read readInPieces(const QByteArray &dump, qsizetype size) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dump.part"));
    const Compression compression = size > 0 ? Compression::Gzip : Compression::None;
    DumpWriter writer(path, compression, 0600);
    QString error;
    EXPECT_TRUE(writer.create(&error)) << error.toStdString();
    // The tool writes the file or the pipe; the writer catches up in the middle.
    const qsizetype piece = size > 0 ? size : dump.size() / 2 + 1;
    for (qsizetype at = 0; at < dump.size(); at += piece) {
        const QByteArray part = dump.mid(at, piece);
        EXPECT_EQ(::write(writer.outputForTool(), part.constData(), size_t(part.size())),
                  part.size());
        EXPECT_TRUE(writer.catchUp(&error)) << error.toStdString();
    }
    EXPECT_TRUE(writer.finish(&error)) << error.toStdString();
    // The hash and the size are the file's; compressed, it holds the dump.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray stored = file.readAll();
    EXPECT_EQ(
        writer.sha256(),
        QString::fromLatin1(QCryptographicHash::hash(stored, QCryptographicHash::Sha256).toHex()));
    EXPECT_EQ(writer.size(), stored.size());
    QByteArray plain;
    EXPECT_TRUE(Decompressor::create(compression)->take(&stored, &plain, dump.size() + 1, &error))
        << error.toStdString();
    EXPECT_EQ(plain, dump);
    return {
        writer.binaryLogFile(), writer.binaryLogPosition(), writer.gtidState(),
        QString::fromLatin1(QCryptographicHash::hash(plain, QCryptographicHash::Sha256).toHex()),
        plain.size()};
}

// The position is the first CHANGE MASTER line's and the GTID state the last line's, however
// the stream is cut, whatever a routine's body holds; lines longer than the kept start (rows)
// are no trouble. The hash is the file's, read back when the tool wrote the file itself, and
// the file holds the whole dump.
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

// A run stopped while its tool still holds the pipe: the writer ends its pump and removes the
// file, and does not wait for the end of the pipe.
TEST(DumpWriter, ADiscardedPumpEndsWhileTheToolStillHoldsThePipe) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dump.part"));
    OwnedFd tool;
    {
        DumpWriter writer(path, Compression::Zstd, 0600);
        QString error;
        ASSERT_TRUE(writer.create(&error)) << error.toStdString();
        tool = OwnedFd(::dup(writer.outputForTool()));
        ASSERT_EQ(::write(tool.get(), "-- MariaDB dump\n", 16), 16);
    }
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
} // namespace sc
