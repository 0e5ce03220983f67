#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace sc {

// What the console records next to each backup, as "<backup>.manifest.json": enough to tell
// later whether the file is still the one it wrote, and what it holds.
struct Manifest {
    static constexpr int kFormat = 1;

    QString file;      // the backup's name
    qint64 size = 0;   // bytes as stored
    QString sha256;    // of the file as stored, 64 lowercase hex digits
    QDateTime started; // with the UTC offset of the moment
    QDateTime ended;
    QString tool; // the dump tool's name
    QString toolVersion;
    QString serverVersion;
    QString database;
    QStringList tables;   // the database's tables when the dump started
    QString compression;  // "none", "gzip" or "zstd"
    QJsonObject verified; // results of later checks of the backup

    QByteArray toJson() const;
    // Writes "<file>.manifest.json" into folder with the given mode, whatever the umask: to a
    // hidden temporary name first, on disk, then renamed (never over an existing manifest).
    bool writeInto(const QString &folder, int fileMode, QString *error) const;
};

} // namespace sc
