#include "backup/folder/StoredBackups.h"

#include "backup/folder/BackupFiles.h"
#include "backup/folder/ManifestReader.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace sc {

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

std::optional<Manifest> manifestOf(const QString &folder, const QString &backup, QString *error) {
    QFile file(QDir(folder).filePath(BackupFiles::manifestNameOf(backup)));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("no manifest: %1").arg(file.errorString());
        return std::nullopt;
    }
    // One byte over the limit is enough to tell that the file is over it.
    std::optional<Manifest> manifest = readManifest(file.read(kManifestLimitBytes + 1), error);
    if (manifest && manifest->file != backup) {
        *error = QStringLiteral("the manifest is that of %1").arg(manifest->file);
        return std::nullopt;
    }
    return manifest;
}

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

namespace {

// The manifests in folder named after a backup that is not there; with publishing, only those
// whose dump is being written (it takes its final name after the manifest is written), else
// only the others.
QStringList manifestsWithoutBackup(const QString &folder, bool publishing) {
    const QDir dir(folder);
    const QString suffix = BackupFiles::manifestNameOf({});
    QStringList found;
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
        if (!name.endsWith(suffix))
            continue;
        const QString backup = name.chopped(suffix.size());
        if (BackupFiles::isBackup(backup) && !QFileInfo::exists(dir.filePath(backup)) &&
            QFileInfo::exists(dir.filePath(BackupFiles::partOf(backup))) == publishing)
            found.append(name);
    }
    return found;
}

} // namespace

QStringList orphanManifests(const QString &folder) { return manifestsWithoutBackup(folder, false); }

QStringList foreignFiles(const QString &folder, const QList<StoredBackup> &backups) {
    QSet<QString> ours;
    for (const bool publishing : {false, true})
        for (const QString &name : manifestsWithoutBackup(folder, publishing))
            ours << name;
    for (const StoredBackup &b : backups) {
        if (!b.manifest)
            continue;
        ours << b.name << BackupFiles::manifestNameOf(b.name);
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
