#pragma once

#include "core/Compression.h"

#include <QString>
#include <QStringList>

namespace sc {

struct Settings;

// The names of the console's files in the backup folder: the backup BACKUP<stamp>.sql (with
// .gz or .zst when compressed), its manifest "<backup>.manifest.json", its accounts file
// BACKUP<stamp>.accounts.sql (compressed as the backup), its pin BACKUP<stamp>.keep, and
// hidden ".<name>.part" files while one of them is being written.
namespace BackupFiles {

// ".sql", ".sql.gz" or ".sql.zst".
QString suffix(Compression compression);
QString compressionName(Compression compression);

// The compression a file's name says: .gz gzip, .zst zstd, anything else none.
Compression compressionOfName(const QString &name);

// Whether name is a backup's name (any compression).
bool isBackup(const QString &name);
QString manifestNameOf(const QString &backup);
QString pinOf(const QString &backup);
// The accounts, roles and grants of the server kept with backup.
QString accountsOf(const QString &backup);
// The hidden name a file has while it is written.
QString partOf(const QString &name);
// Whether name is a hidden file of a write that did not end (a partial dump or manifest).
bool isPart(const QString &name);

// The backups in folder, by name.
QStringList backupsIn(const QString &folder);

// Why an operation on the backup folder cannot start: no folder set, a folder that does not
// exist, or wrong values of the settings in groups. Empty when it can.
QString startProblem(const Settings &settings, const QStringList &groups);

// Flushes the folder's entries to disk, so that a rename in it survives a power cut.
bool syncFolder(const QString &folder, QString *error);

} // namespace BackupFiles

} // namespace sc
