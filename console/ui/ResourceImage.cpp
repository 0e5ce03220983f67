#include "ui/ResourceImage.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtEndian>
#include <optional>

namespace sc {

namespace {

// The pixels of a bottom-up, uncompressed, 24-bit bitmap with the 40-byte header; nothing for
// any other file.
std::optional<QImage> plainBitmap(const QByteArray &file) {
    constexpr qsizetype kHeaders = 14 + 40;
    if (file.size() < kHeaders || !file.startsWith("BM"))
        return std::nullopt;
    const auto *bytes = reinterpret_cast<const uchar *>(file.constData());
    const quint32 pixelsAt = qFromLittleEndian<quint32>(bytes + 10);
    const quint32 headerSize = qFromLittleEndian<quint32>(bytes + 14);
    const qint32 width = qFromLittleEndian<qint32>(bytes + 18);
    const qint32 height = qFromLittleEndian<qint32>(bytes + 22);
    const quint16 planes = qFromLittleEndian<quint16>(bytes + 26);
    const quint16 bitsPerPixel = qFromLittleEndian<quint16>(bytes + 28);
    const quint32 compression = qFromLittleEndian<quint32>(bytes + 30);
    if (headerSize != 40 || planes != 1 || bitsPerPixel != 24 || compression != 0 || width <= 0 ||
        height <= 0 || width > 32768 || height > 32768)
        return std::nullopt;
    const qsizetype stride = (qsizetype{width} * 3 + 3) / 4 * 4;
    if (pixelsAt < kHeaders || pixelsAt > file.size() || (file.size() - pixelsAt) / stride < height)
        return std::nullopt;
    // Rows are stored bottom first, each blue, green, red.
    return QImage(bytes + pixelsAt, width, height, stride, QImage::Format_BGR888)
        .mirrored()
        .convertToFormat(QImage::Format_RGB32);
}

} // namespace

QImage readResourceImage(const QString &path, QString *error) {
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    if (format == "bmp") {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            if (std::optional<QImage> image = plainBitmap(file.readAll()))
                return *image;
    }
    QImageReader reader(path, format);
    // Not left to guess: that would load every image plugin to ask each of them.
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    if (image.isNull() && error)
        *error = reader.errorString();
    return image;
}

} // namespace sc
