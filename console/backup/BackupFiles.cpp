/*
 * Naming rules and small helpers for files in the backup folder. They give the suffix and name for
 * each compression, recognise backups and their hidden ".part" files, derive a backup's manifest
 * and pin names, list backups, check the start conditions and flush the folder's entries to disk.
 */
#include "backup/BackupFiles.h"

#include <QDir>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace sc::BackupFiles {

QString suffix(Settings::Compression compression) {
    switch (compression) {
    case Settings::Compression::Gzip:
        return QStringLiteral(".sql.gz");
    case Settings::Compression::Zstd:
        return QStringLiteral(".sql.zst");
    case Settings::Compression::None:
        break;
    }
    return QStringLiteral(".sql");
}

QString compressionName(Settings::Compression compression) {
    switch (compression) {
    case Settings::Compression::Gzip:
        return QStringLiteral("gzip");
    case Settings::Compression::Zstd:
        return QStringLiteral("zstd");
    case Settings::Compression::None:
        break;
    }
    return QStringLiteral("none");
}

bool isBackup(const QString &name) {
    // Matches BACKUP, then 13 to 15 digits, then ".sql", ".sql.gz" or ".sql.zst". Being static,
    // the pattern is compiled once and kept across calls.
    static const QRegularExpression pattern(
        QStringLiteral("^BACKUP[0-9]{13,15}\\.sql(\\.gz|\\.zst)?$"));
    return pattern.match(name).hasMatch();
}

QString manifestOf(const QString &backup) { return backup + QStringLiteral(".manifest.json"); }

QString pinOf(const QString &backup) {
    // Cuts the name at the first ".sql": BACKUP1234567890123.sql.gz gives
    // BACKUP1234567890123.keep. With no ".sql", indexOf returns -1 and left(-1) keeps the whole
    // name.
    return backup.left(backup.indexOf(QStringLiteral(".sql"))) + QStringLiteral(".keep");
}

// The leading dot keeps a file that is still being written out of isBackup's pattern, so listings
// skip it until it is renamed.
QString partOf(const QString &name) { return QLatin1Char('.') + name + QStringLiteral(".part"); }

bool isPart(const QString &name) {
    return name.startsWith(QLatin1String(".BACKUP")) && name.endsWith(QLatin1String(".part"));
}

QStringList backupsIn(const QString &folder) {
    QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    names.removeIf([](const QString &name) { return !isBackup(name); });
    return names;
}

// An empty result means the run may start. Otherwise it is the first folder problem found, or
// every settings problem of groups joined with "; ".
QString startProblem(const Settings &settings, const QStringList &groups) {
    if (settings.backupFolder.isEmpty())
        return QStringLiteral("no backup folder is set (backup/folder in the settings)");
    if (!QDir(settings.backupFolder).exists())
        return QStringLiteral("the backup folder %1 does not exist").arg(settings.backupFolder);
    const QStringList problems = settings.problemsIn(groups);
    return problems.join(QStringLiteral("; "));
}

bool syncFolder(const QString &folder, QString *error) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    // The fsync on the folder's own descriptor makes new entries and renames in it durable. The
    // descriptor is closed on every path.
    if (fd < 0 || ::fsync(fd) != 0) {
        *error = QStringLiteral("cannot write the folder %1 to disk: %2")
                     .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

} // namespace sc::BackupFiles
