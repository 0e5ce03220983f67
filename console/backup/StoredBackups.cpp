/*
 * Judges the stored backups of a folder against their manifests. surveyBackups() lists the backups
 * through BackupFiles and notes each one's pin file. It reads each manifest with manifestOf() and
 * checks the backup with compareWithManifest(): size first, then SHA-256. foreignFiles() then
 * names the folder's files that belong to no backup with a manifest, leaving out pins and parts.
 */
#include "backup/StoredBackups.h"

#include "backup/BackupFiles.h"
#include "backup/ManifestReader.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace sc {

// MissingManifest and any value outside the enum fall through to "MISSING MANIFEST".
QString StoredBackup::conditionText() const {
    switch (condition) {
    case Condition::Ok:
        return QStringLiteral("ok");
    case Condition::Changed:
        return QStringLiteral("CHANGED");
    case Condition::Truncated:
        return QStringLiteral("TRUNCATED");
    case Condition::MissingManifest:
        break;
    }
    return QStringLiteral("MISSING MANIFEST");
}

// error must not be null. Reading stops at 1 MiB, and a longer file then fails to parse as a
// manifest. A manifest that names another backup file is rejected.
std::optional<Manifest> manifestOf(const QString &folder, const QString &backup, QString *error) {
    QFile file(QDir(folder).filePath(BackupFiles::manifestOf(backup)));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("no manifest: %1").arg(file.errorString());
        return std::nullopt;
    }
    // A manifest is small; more is not one.
    std::optional<Manifest> manifest = readManifest(file.read(1 << 20), error);
    if (manifest && manifest->file != backup) {
        *error = QStringLiteral("the manifest is that of %1").arg(manifest->file);
        return std::nullopt;
    }
    return manifest;
}

// The size is compared first, without reading the file. For 1000 bytes against 1200 written, the
// result is Truncated with "1000 bytes, 1200 written"; a larger file gives Changed. An unreadable
// file also counts as Changed. The hex digest is compared case-sensitively with manifest.sha256.
StoredBackup::Condition compareWithManifest(const QString &path, const Manifest &manifest,
                                            QString *detail) {
    QFile file(path);
    const qint64 size = file.size();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (size != manifest.size) {
        *detail = QStringLiteral("%1 bytes, %2 written").arg(size).arg(manifest.size);
        return size < manifest.size ? StoredBackup::Condition::Truncated
                                    : StoredBackup::Condition::Changed;
    }
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) {
        *detail = QStringLiteral("cannot read it: %1").arg(file.errorString());
        return StoredBackup::Condition::Changed;
    }
    if (QString::fromLatin1(hash.result().toHex()) != manifest.sha256) {
        *detail = QStringLiteral("its SHA-256 differs from the manifest's");
        return StoredBackup::Condition::Changed;
    }
    detail->clear();
    return StoredBackup::Condition::Ok;
}

// Without a manifest, condition keeps StoredBackup's default and detail holds manifestOf()'s
// error.
QList<StoredBackup> surveyBackups(const QString &folder) {
    QList<StoredBackup> result;
    const QDir dir(folder);
    for (const QString &name : BackupFiles::backupsIn(folder)) {
        StoredBackup backup;
        backup.name = name;
        backup.pinned = QFileInfo::exists(dir.filePath(BackupFiles::pinOf(name)));
        backup.manifest = manifestOf(folder, name, &backup.detail);
        if (backup.manifest)
            backup.condition =
                compareWithManifest(dir.filePath(name), *backup.manifest, &backup.detail);
        result.append(backup);
    }
    return result;
}

// Only backups with a manifest count as ours, so a backup file without one is listed as foreign.
// Pins are recognised by their "BACKUP…keep" name pattern alone.
QStringList foreignFiles(const QString &folder, const QList<StoredBackup> &backups) {
    QSet<QString> ours;
    for (const StoredBackup &b : backups) {
        if (!b.manifest)
            continue;
        ours << b.name << BackupFiles::manifestOf(b.name);
    }
    QStringList foreign;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        const bool pin =
            name.startsWith(QLatin1String("BACKUP")) && name.endsWith(QLatin1String(".keep"));
        if (!ours.contains(name) && !pin && !BackupFiles::isPart(name))
            foreign.append(name);
    }
    return foreign;
}

} // namespace sc
