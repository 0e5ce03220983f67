#include "OutputFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace vx {

namespace {

// Unbuffered files only: a buffered write that the disk takes only in part (a short write
// before ENOSPC or EFBIG) can pass as whole.
bool writeAll(QFileDevice &file, const QByteArray &data, QString *error) {
    const qint64 written = file.write(data);
    if (written == data.size())
        return true;
    *error = written < 0 ? file.errorString()
                         : QStringLiteral("only %1 of %2 bytes could be written (disk full?)")
                               .arg(written)
                               .arg(data.size());
    return false;
}

} // namespace

bool WriteOutputFile(const QString &path, const QByteArray &data, QString *error) {
    const QFileInfo info(path);
    // A save file would put a regular file in place of the device.
    if (info.exists() && !info.isFile() && !info.isDir()) {
        QFile device(path);
        if (!device.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            *error = device.errorString();
            return false;
        }
        return writeAll(device, data, error);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        *error = file.errorString();
        return false;
    }
    if (!writeAll(file, data, error))
        return false;
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace vx
