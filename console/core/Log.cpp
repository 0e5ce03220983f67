/*
 * Keeps one log file for the whole process, guarded by one mutex that open, close and write all
 * take. Each line goes to stderr; it also goes to the file once open() has succeeded. Each line is
 * flushed right after it is written.
 */
#include "core/Log.h"

#include "core/StateFile.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <cstdio>

namespace sc::Log {

namespace {
QMutex mutex;
QFile file;
} // namespace

// Any file already open is closed first, so after a failed reopen lines go to stderr only.
bool open(const QString &path, QString *error) {
    QMutexLocker lock(&mutex);
    if (file.isOpen())
        file.close();
    QString problem;
    const int fd = StateFile::openForAppend(path, 0600, &problem);
    if (fd < 0) {
        if (error)
            *error = problem;
        return false;
    }
    file.open(fd, QIODevice::Append | QIODevice::Text, QFileDevice::AutoCloseHandle);
    return true;
}

void close() {
    QMutexLocker lock(&mutex);
    file.close();
}

void write(const QString &line) {
    // The timestamped line is built before the lock is taken, keeping the locked section to the
    // two writes.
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
