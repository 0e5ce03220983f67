/*
 * Maps compressions to names and suffixes, recognises the console's file names in the backup
 * folder and derives them from a backup's name, lists the backups there, and flushes a folder's
 * entries with fsync. Derived names split the backup's name at its first ".sql".
 */
#include "backup/folder/BackupFiles.h"

#include "core/Settings.h"

#include <QDir>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace sc::BackupFiles {

namespace {

struct CompressionNames {
    Compression compression;
    const char *name;
    const char *suffix;
};

constexpr CompressionNames kCompressions[] = {
    {Compression::None, "none", ".sql"},
    {Compression::Gzip, "gzip", ".sql.gz"},
    {Compression::Zstd, "zstd", ".sql.zst"},
};

const CompressionNames &namesOf(Compression compression) {
    for (const CompressionNames &names : kCompressions)
        if (names.compression == compression)
            return names;
    // A compression missing from the table falls back to the first entry, "none" and ".sql".
    return kCompressions[0];
}

} // namespace

QString suffix(Compression compression) { return QLatin1String(namesOf(compression).suffix); }

QString compressionName(Compression compression) {
    return QLatin1String(namesOf(compression).name);
}

Compression compressionOfName(const QString &name) {
    // Only the end of the name counts: BACKUP<stamp>.sql.gz is gzip, while a ".gz" elsewhere in
    // the name is not.
    if (name.endsWith(QLatin1String(".gz")))
        return Compression::Gzip;
    if (name.endsWith(QLatin1String(".zst")))
        return Compression::Zstd;
    return Compression::None;
}

bool isBackup(const QString &name) {
    // The 13 to 15 digits are the lengths backupStamp gives; accounts files, manifests, pins and
    // parts do not match.
    static const QRegularExpression pattern(
        QStringLiteral("^BACKUP[0-9]{13,15}\\.sql(\\.gz|\\.zst)?$"));
    return pattern.match(name).hasMatch();
}

QString manifestNameOf(const QString &backup) { return backup + QStringLiteral(".manifest.json"); }

QString pinOf(const QString &backup) {
    // BACKUP<stamp>.sql.gz gives BACKUP<stamp>.keep, whatever the compression.
    return backup.left(backup.indexOf(QStringLiteral(".sql"))) + QStringLiteral(".keep");
}

QString accountsOf(const QString &backup) {
    const qsizetype sql = backup.indexOf(QStringLiteral(".sql"));
    // The accounts marker goes before ".sql" and the backup's compression suffix is kept:
    // BACKUP<stamp>.sql.zst gives BACKUP<stamp>.accounts.sql.zst.
    return backup.left(sql) + QStringLiteral(".accounts") + backup.mid(sql);
}

QString partOf(const QString &name) { return QLatin1Char('.') + name + QStringLiteral(".part"); }

bool isPart(const QString &name) {
    // Any name with the leading dot, "BACKUP" and the ".part" end counts, so the part of a backup,
    // manifest or accounts file all match.
    return name.startsWith(QLatin1String(".BACKUP")) && name.endsWith(QLatin1String(".part"));
}

QStringList backupsIn(const QString &folder) {
    QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    // Only regular files whose names pass isBackup are kept, in name order.
    names.removeIf([](const QString &name) { return !isBackup(name); });
    return names;
}

QString startProblem(const Settings &settings, const QStringList &groups) {
    if (settings.backupFolder.isEmpty())
        return QStringLiteral("no backup folder is set (backup/folder in the settings)");
    if (!QDir(settings.backupFolder).exists())
        return QStringLiteral("the backup folder %1 does not exist").arg(settings.backupFolder);
    const QStringList problems = settings.problemsIn(groups);
    // The settings' problems joined; empty when there are none, which means the operation can
    // start.
    return problems.join(QStringLiteral("; "));
}

bool syncFolder(const QString &folder, QString *error) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    // The folder is opened read-only as a directory only to fsync it; errno is read before close,
    // so the message names the failure of open or fsync.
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
