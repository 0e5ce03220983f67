#include "ui/ResourceImage.h"

#include <QBuffer>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace sc {
namespace {

class ResourceImageTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    QString write(const QString &name, const QByteArray &bytes) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    static QByteArray bitmapOf(const QImage &image) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(image.save(&buffer, "BMP"));
        return bytes;
    }
    // What Qt's own reader makes of the file, in the same pixel format.
    static QImage readByQt(const QString &path) {
        QImage image = QImageReader(path).read();
        return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
    }
    // A picture whose every pixel differs from its neighbours, so that a row read from the
    // wrong place or a wrong channel order shows.
    static QImage pattern(int width, int height) {
        QImage image(width, height, QImage::Format_RGB888);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x + y) * 31 % 256));
        return image;
    }
};

TEST_F(ResourceImageTest, APlainBitmapHasThePixelsQtReadsInIt) {
    // Widths whose rows end on each of the four paddings.
    for (const QSize size :
         {QSize(1, 1), QSize(2, 3), QSize(3, 2), QSize(4, 5), QSize(5, 1), QSize(172, 87)}) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
        const QImage picture = pattern(size.width(), size.height());
        const QString path = write(QStringLiteral("picture.bmp"), bitmapOf(picture));
        const QImage read = readResourceImage(path);
        EXPECT_EQ(read, readByQt(path));
        EXPECT_EQ(read, picture.convertToFormat(QImage::Format_RGB32));
    }
}

TEST_F(ResourceImageTest, OtherAndDamagedBitmapsAreLeftToQtsReader) {
    const QByteArray plain = bitmapOf(pattern(6, 4));
    QByteArray tooFewRows = plain;
    tooFewRows.chop(20);
    QByteArray pixelsPastTheEnd = plain;
    pixelsPastTheEnd[10] = '\xff';
    QByteArray hugeWidth = plain;
    hugeWidth.replace(18, 4, QByteArray("\xff\xff\xff\x7f", 4));
    QByteArray compressed = plain;
    compressed[30] = 1;
    // Qt's reader may leave the rows a damaged file lacks as they were: only the outcome and
    // the size are compared there.
    const struct {
        const char *what;
        QByteArray bytes;
        bool damaged;
    } cases[] = {
        {"with alpha", bitmapOf(pattern(3, 2).convertToFormat(QImage::Format_ARGB32)), false},
        {"compressed", compressed, false},
        {"not a bitmap", QByteArray("GIF89a"), false},
        {"only a header", plain.left(30), false},
        {"too few rows", tooFewRows, true},
        {"pixels past the end", pixelsPastTheEnd, true},
        {"a width beyond reason", hugeWidth, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = write(QStringLiteral("picture.bmp"), c.bytes);
        QString error;
        const QImage read = readResourceImage(path, &error);
        const QImage byQt = readByQt(path);
        EXPECT_EQ(read.isNull(), byQt.isNull());
        EXPECT_EQ(read.size(), byQt.size());
        if (!c.damaged) {
            EXPECT_EQ(read, byQt);
        }
        EXPECT_EQ(read.isNull(), !error.isEmpty());
    }
}

TEST_F(ResourceImageTest, AFileThatCannotBeReadIsANullImageWithTheReason) {
    QString error;
    EXPECT_TRUE(readResourceImage(dir.filePath(QStringLiteral("missing.bmp")), &error).isNull());
    EXPECT_FALSE(error.isEmpty());
    // Named as a PNG, a bitmap is read as one and refused, not guessed at.
    const QString path = write(QStringLiteral("picture.png"), bitmapOf(pattern(2, 2)));
    error.clear();
    EXPECT_TRUE(readResourceImage(path, &error).isNull());
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
} // namespace sc
