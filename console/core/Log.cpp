#include "core/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <cstdio>

namespace sc::Log {

namespace {
QMutex mutex;
QFile file;
} // namespace

bool open(const QString &path, QString *error) {
    QMutexLocker lock(&mutex);
    if (file.isOpen())
        file.close();
    QDir().mkpath(QFileInfo(path).absolutePath());
    file.setFileName(path);
    if (!file.open(QIODevice::Append | QIODevice::Text)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

void close() {
    QMutexLocker lock(&mutex);
    file.close();
}

void write(const QString &line) {
    const QByteArray text = (QDateTime::currentDateTime().toString(Qt::ISODate) + QLatin1Char(' ') +
                             line + QLatin1Char('\n'))
                                .toUtf8();
    QMutexLocker lock(&mutex);
    std::fputs(text.constData(), stderr);
    std::fflush(stderr);
    if (file.isOpen()) {
        file.write(text);
        file.flush();
    }
}

} // namespace sc::Log
