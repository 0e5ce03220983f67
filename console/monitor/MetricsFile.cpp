#include "monitor/MetricsFile.h"

#include <QSaveFile>

namespace sc {

bool writeMetricsFile(const QString &path, const QString &text, QString *error) {
    QSaveFile file(path);
    // The textfile collector runs as another user: the file is for reading by all.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                             QFileDevice::ReadGroup | QFileDevice::ReadOther) ||
        !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace sc
