#pragma once

#include "core/Compression.h"

#include <QDateTime>
#include <QString>

namespace sc {

// The stamp that names a backup file, "DDMMYYYHHMMSS": day, month, two-digit year, day of the
// year without leading zeros, hour, minutes, seconds; 13 to 15 characters. Stored backups and
// whoever reads them rely on this form, odd as it is: keep it.
QString backupStamp(const QDateTime &moment);

// "BACKUP" + the stamp + ".sql", and ".gz" or ".zst" when compressed.
QString backupFileName(const QString &stamp, Compression compression = Compression::None);

} // namespace sc
