/*
 * Builds a backup's name from a moment: BACKUP, the date as ddMMyy, the unpadded day of the year,
 * the time as HHmmss, then .sql.
 */
#include "backup/BackupStamp.h"

namespace sc {

QString backupStamp(const QDateTime &moment) {
    const QDate date = moment.date();
    return date.toString(QStringLiteral("ddMMyy")) + QString::number(date.dayOfYear()) +
           moment.time().toString(QStringLiteral("HHmmss"));
}

QString backupFileName(const QString &stamp) {
    return QStringLiteral("BACKUP") + stamp + QStringLiteral(".sql");
}

} // namespace sc
