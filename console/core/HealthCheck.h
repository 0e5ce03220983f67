#pragma once

#include "core/RunHistory.h"
#include "core/Settings.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <optional>

namespace sc {

// The health of the console as monitoring systems read it, with their exit codes.
enum class Health { Ok = 0, Warning = 1, Critical = 2, Unknown = 3 };

// "OK", "WARNING", "CRITICAL", "UNKNOWN".
QString healthName(Health health);

// What the health check reads outside the journal.
struct HealthFacts {
    qint64 freeBytes = -1; // in the backup folder; -1: cannot be read
    QString console;       // the process holding the console lock; empty: no console runs
    int undoRecords = 0;   // in the backup folder's undo folder
    int undoRecordsNotUndone = 0;
    // Reads them for settings: the free space of the backup folder and the console lock
    // next to the journal.
    static HealthFacts gather(const Settings &settings);
};

// The binary-log archive, as the backup layer reads it (see ArchiveFacts in backup/binlog).
struct ArchiveFacts {
    // Why the newest good backup does not lead, unbroken, to the archive's end; empty: it does.
    QString gap;
    // The restorable window: from the start of the oldest backup with an unbroken chain to the
    // archive's end (the first invalid: none).
    QDateTime windowStart;
    QDateTime lastEvent;
    // Seconds between the server's last commit and the archive's last event: 0 when the
    // archive holds every transaction the server lists, else the age of the archive's last
    // event (at most the lag); -1 when the server could not be asked.
    qint64 lagSeconds = -1;
    QString serverProblem; // why the server could not be asked
};

// What the backup layer reads of the backups for the health check.
struct BackupFacts {
    QString drill; // the process holding the drill lock; empty: no drill runs
    // The backups whose drill is due and has no result: not drilled.
    QStringList undrilled;
    // The start of each backup in the folder, from its manifest, by name.
    QMap<QString, QDateTime> manifestTimes;
    // Whether a backup file is still there and, if its drill is due, passed; empty: not asked.
    std::function<bool(const QString &file)> usable;
    // Of the newest backup's manifest: the tables without transactions that made its dump lock
    // the database's tables (none: it read a snapshot, or the manifest does not say), and
    // whether the server wrote a binary log (nothing: the manifest does not say).
    QStringList lockedBy;
    std::optional<bool> binaryLog;
    // The archive; none when no archive is kept (pitr/archive=off, or none made yet).
    std::optional<ArchiveFacts> archive;
};

struct HealthCheck {
    QString name; // "backup", "drill", "repair", "space", "console"
    Health health;
    QString text;
};

// One check each: the age of the newest good backup whose file is there (warning and critical
// past alert/backup_warning_hours and alert/backup_critical_hours; a warning for journal
// records or manifests dated ahead of now, a clock problem), the last drill and the backups
// not drilled, the last repair's outcome and age, the free space against the next backup
// (estimated as the size of the newest), whether a console runs. Records dated ahead of now
// never count as fresh. After the newest backup: a warning naming the tables that made its dump
// lock, the undo records kept when there are any, and a line saying that point-in-time recovery
// is not possible when the server writes no binary log. With an archive, "pitr": critical for a
// gap after the newest good backup (with the window still restorable), and for a lag past
// pitr/lag_critical_seconds, a warning past pitr/lag_warning_seconds or when the lag cannot be
// read. With offsite/remote set: the age of the newest verified off-site copy (warning and
// critical past alert/offsite_warning_hours and alert/offsite_critical_hours), the last copy's
// failure, and a warning while copies leave unencrypted.
QList<HealthCheck> checkHealth(const Settings &settings, const RunHistory &history,
                               const HealthFacts &facts, const QDateTime &now,
                               const BackupFacts &backups = {});

// A warning while the database password is the built-in default (anyone who has read the
// program knows it); nothing otherwise.
std::optional<HealthCheck> passwordCheck(const Settings &settings);

// The worst of the checks: critical, then warning, then unknown, then OK.
Health overallHealth(const QList<HealthCheck> &checks);

// One line per check: "backup OK: newest good backup ...".
QString healthText(const QList<HealthCheck> &checks);
// {"status": "OK", "code": 0, "checks": [{"name", "status", "code", "text"}, ...]}
QByteArray healthJson(const QList<HealthCheck> &checks);

} // namespace sc
