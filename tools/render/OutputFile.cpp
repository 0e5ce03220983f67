#include "OutputFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace vx {

bool WriteOutputFile(const QString &path, const QByteArray &data, QString *error) {
    const QFileInfo info(path);
    // A save file would put a regular file in place of the device.
    if (info.exists() && !info.isFile() && !info.isDir()) {
        QFile device(path);
        if (device.open(QIODevice::WriteOnly) && device.write(data) == data.size() &&
            device.flush()) {
            device.close();
            if (device.error() == QFileDevice::NoError)
                return true;
        }
        *error = device.errorString();
        return false;
    }
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit())
        return true;
    *error = file.errorString();
    return false;
}

} // namespace vx
