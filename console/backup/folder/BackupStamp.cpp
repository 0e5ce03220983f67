/*
 * Builds a backup's stamp from the moment's own date and time fields and joins it with "BACKUP"
 * and the compression's suffix into a file name.
 */
#include "backup/folder/BackupStamp.h"

#include "backup/folder/BackupFiles.h"

namespace sc {

QString backupStamp(const QDateTime &moment) {
    const QDate date = moment.date();
    return date.toString(QStringLiteral("ddMMyy")) + QString::number(date.dayOfYear()) +
           moment.time().toString(QStringLiteral("HHmmss"));
}

QString backupFileName(const QString &stamp, Compression compression) {
    return QStringLiteral("BACKUP") + stamp + BackupFiles::suffix(compression);
}

} // namespace sc
