#pragma once

#include "backup/folder/Manifest.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace sc {

// A backup in the backup folder, compared with its manifest.
struct StoredBackup {
    enum class Condition { Ok, Changed, MissingManifest, Truncated };

    QString name;
    Condition condition = Condition::MissingManifest;
    QString detail;                   // why it is not ok
    std::optional<Manifest> manifest; // one the console wrote for this backup
    bool pinned = false;

    // "ok", "CHANGED", "MISSING MANIFEST", "TRUNCATED".
    QString conditionText() const;
};

// How the backup at path compares with its manifest (Ok, Truncated or Changed, why in detail):
// its size, then the SHA-256 of one whole read. Slow for a large file: run it off the event
// loop.
StoredBackup::Condition compareWithManifest(const QString &path, const Manifest &manifest,
                                            QString *detail);

// How the accounts file that the manifest of a backup in folder lists compares with it, as
// compareWithManifest (Changed when it is missing); Ok when the manifest lists none.
StoredBackup::Condition compareAccountsWithManifest(const QString &folder, const Manifest &manifest,
                                                    QString *detail);

// Every backup in folder, by name, each re-read whole and its SHA-256 compared with its
// manifest's, and so its accounts file when the manifest lists one (the pair is one backup:
// either one not as written makes it so). Slow for a large folder: run it off the event loop.
QList<StoredBackup> surveyBackups(const QString &folder);

// The manifest of backup in folder; nothing when it is missing or not one the console wrote
// for that backup (reason in error).
std::optional<Manifest> manifestOf(const QString &folder, const QString &backup, QString *error);

// The manifests and accounts files in folder named after a backup that is not there (nor being
// written): what a prune cut short leaves.
QStringList orphanManifests(const QString &folder);

// The files in folder that the console did not make: everything but backups with their
// manifests and accounts files, orphan manifests and accounts files, pins and partial files.
QStringList foreignFiles(const QString &folder, const QList<StoredBackup> &backups);

} // namespace sc
