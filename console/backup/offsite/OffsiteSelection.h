#pragma once

#include "backup/offsite/OffsiteItem.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

namespace sc {

struct Settings;

// What goes to the remote: an item to copy and, for a backup's files, the backup's start.
struct OffsiteEntry {
    OffsiteItem item;
    QDateTime backupTime; // invalid for archive files
    QString backup;       // the backup the file belongs to; empty for archive files
};

namespace OffsiteSelection {

// The files of a backup in the backup folder, as the remote keeps them: the backup, its
// accounts file when it has one, its manifest last (a backup whose manifest is on the remote
// is there whole). Nothing, with the reason in error, for a backup that has no good manifest.
QList<OffsiteEntry> backupEntries(const Settings &settings, const QString &backup, QString *error);

// The closed files of the binary-log archive, with their SHA-256 from the archive's index,
// under "binlog/" on the remote. None while the console keeps no archive; none, and the reason
// added to problems, when its index cannot be read.
QList<OffsiteEntry> closedArchiveFiles(const Settings &settings, QStringList *problems);

// Whether a backup may leave: its drill passed, or none is due and none failed.
bool isCopyable(const Settings &settings, const QString &backup);

// Every entry of the good backups in the folder and of the closed archive files that the
// remote has no record of (copied lists the remote paths it has), oldest backup first.
QList<OffsiteEntry> notYetCopied(const Settings &settings, const QSet<QString> &copied,
                                 QStringList *problems);

} // namespace OffsiteSelection

} // namespace sc
