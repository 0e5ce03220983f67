/*
 * Checks the backup folder against the manifests the console wrote. surveyBackups takes each
 * backup name, notes its pin, reads its manifest with manifestOf and compares the backup with it.
 * Only while that matches does it compare the accounts file the manifest lists. compareFile does
 * both comparisons: size first, and the hash only on equal sizes. orphanManifests and foreignFiles
 * sort out the other files, with foreignFiles using a survey's result to know which backups and
 * companions belong to the console.
 */
#include "backup/folder/StoredBackups.h"

#include "backup/folder/BackupFiles.h"
#include "backup/folder/ManifestReader.h"
#include "core/Digest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace sc {

// MissingManifest breaks out of the switch to the final return.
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
    // A manifest that parses well but names another backup is refused.
    if (manifest && manifest->file != backup) {
        *error = QStringLiteral("the manifest is that of %1").arg(manifest->file);
        return std::nullopt;
    }
    return manifest;
}

namespace {

StoredBackup::Condition compareFile(const QString &path, qint64 written, const QString &sha256,
                                    QString *detail) {
    QFile file(path);
    // The size is read without opening the file. Fewer bytes than written is Truncated and more is
    // Changed, e.g. 900 against 1000 gives Truncated; only equal sizes go on to the hash.
    const qint64 size = file.size();
    if (size != written) {
        *detail = QStringLiteral("%1 bytes, %2 written").arg(size).arg(written);
        return size < written ? StoredBackup::Condition::Truncated
                              : StoredBackup::Condition::Changed;
    }
    Digest hash;
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(file)) {
        *detail = QStringLiteral("cannot read it: %1").arg(file.errorString());
        return StoredBackup::Condition::Changed;
    }
    if (hash.hex() != sha256) {
        *detail = QStringLiteral("its SHA-256 differs from the manifest's");
        return StoredBackup::Condition::Changed;
    }
    // detail is cleared on Ok so that text from an earlier comparison does not remain.
    detail->clear();
    return StoredBackup::Condition::Ok;
}

} // namespace

StoredBackup::Condition compareWithManifest(const QString &path, const Manifest &manifest,
                                            QString *detail) {
    return compareFile(path, manifest.size, manifest.sha256, detail);
}

StoredBackup::Condition compareAccountsWithManifest(const QString &folder, const Manifest &manifest,
                                                    QString *detail) {
    // Cleared first, because the early Ok below sets nothing.
    detail->clear();
    if (manifest.accountsFile.isEmpty())
        return StoredBackup::Condition::Ok;
    const QString path = QDir(folder).filePath(manifest.accountsFile);
    // Tested before compareFile, so a missing accounts file is reported as missing rather than
    // through its size.
    if (!QFileInfo::exists(path)) {
        *detail = QStringLiteral("its accounts file %1 is missing").arg(manifest.accountsFile);
        return StoredBackup::Condition::Changed;
    }
    const StoredBackup::Condition condition =
        compareFile(path, manifest.accountsSize, manifest.accountsSha256, detail);
    if (condition != StoredBackup::Condition::Ok)
        *detail = QStringLiteral("its accounts file %1: %2").arg(manifest.accountsFile, *detail);
    return condition;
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
        // condition is still MissingManifest when no manifest was read, so the accounts, which
        // need *backup.manifest, are compared only for a backup that matched its manifest.
        if (backup.condition == StoredBackup::Condition::Ok)
            backup.condition =
                compareAccountsWithManifest(folder, *backup.manifest, &backup.detail);
        result.append(backup);
    }
    return result;
}

namespace {

// The backup a manifest or accounts file is named after; empty for any other name.
QString backupOfCompanion(const QString &name) {
    // The name manifestNameOf gives for an empty backup name serves as the suffix every manifest
    // name ends with.
    const QString manifest = BackupFiles::manifestNameOf({});
    if (name.endsWith(manifest))
        return name.chopped(manifest.size());
    // An accounts file's name is the backup's with ".accounts" before its extension, so BACKUP
    // plus 13 to 15 digits followed by .accounts.sql.gz gives the same digits followed by .sql.gz.
    static const QRegularExpression accounts(
        QStringLiteral("^(BACKUP[0-9]{13,15})\\.accounts(\\.sql(\\.gz|\\.zst)?)$"));
    const QRegularExpressionMatch m = accounts.match(name);
    return m.hasMatch() ? m.captured(1) + m.captured(2) : QString();
}

// The manifests and accounts files in folder named after a backup that is not there; with
// publishing, only those whose dump is being written (it takes its final name after them),
// else only the others.
QStringList manifestsWithoutBackup(const QString &folder, bool publishing) {
    const QDir dir(folder);
    QStringList found;
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
        const QString backup = backupOfCompanion(name);
        // A companion counts only when its backup is absent and that backup's part file exists
        // exactly when publishing is asked for.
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
    // Both sets are added, so companions of a dump being written and orphans of a cut-short prune
    // are not foreign.
    for (const bool publishing : {false, true})
        for (const QString &name : manifestsWithoutBackup(folder, publishing))
            ours << name;
    for (const StoredBackup &b : backups) {
        // A backup without a readable manifest adds no name, so it and its manifest are listed as
        // foreign.
        if (!b.manifest)
            continue;
        ours << b.name << BackupFiles::manifestNameOf(b.name);
        if (!b.manifest->accountsFile.isEmpty())
            ours << b.manifest->accountsFile;
    }
    QStringList foreign;
    // Hidden files are listed here, unlike in manifestsWithoutBackup, and pins are recognised by
    // name alone, whether or not their backup is present.
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        const bool pin =
            name.startsWith(QLatin1String("BACKUP")) && name.endsWith(QLatin1String(".keep"));
        if (!ours.contains(name) && !pin && !BackupFiles::isPart(name))
            foreign.append(name);
    }
    return foreign;
}

} // namespace sc
