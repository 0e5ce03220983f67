/*
 * Checks that Digest gives the same SHA-256 hex whether data comes whole, in chunks of several
 * sizes, or from an open file. Two short inputs are compared with fixed digests and a larger one
 * with QCryptographicHash.
 */
#include "core/Digest.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QTemporaryFile>
#include <algorithm>
#include <gtest/gtest.h>

namespace sc {
namespace {

// Known answers, and the same hash however the input is cut or read; Qt's implementation is
// the independent reference for the longer inputs.
TEST(DigestTest, AgreesWithKnownAnswersAndQtWhateverThePieces) {
    EXPECT_EQ(Digest::sha256Of(QByteArray()),
              QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    EXPECT_EQ(Digest::sha256Of("abc"),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));

    QByteArray text;
    // Builds a little over 3 MiB of comma-separated numbers for the chunked and file runs.
    for (qint64 i = 0; text.size() < 3 * 1024 * 1024 + 17; ++i)
        text += QByteArray::number(i * 7919) + ',';
    const QString expected =
        QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
    for (const qsizetype piece : {qsizetype(7), qsizetype(64), qsizetype(65537), text.size()}) {
        SCOPED_TRACE(piece);
        Digest hash;
        // The last piece is cut to what remains, so the final call may be shorter than piece.
        for (qsizetype at = 0; at < text.size(); at += piece)
            hash.addData(text.constData() + at, std::min(piece, text.size() - at));
        EXPECT_EQ(hash.hex(), expected);
    }

    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(text);
    // Rewinds after writing so addData reads the file from its start.
    file.seek(0);
    Digest fromFile;
    ASSERT_TRUE(fromFile.addData(file));
    EXPECT_EQ(fromFile.hex(), expected);
}

} // namespace
} // namespace sc
