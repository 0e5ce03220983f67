#pragma once

#include "core/RunHistory.h"
#include "core/Settings.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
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
    // Reads them for settings: the free space of the backup folder and the console lock
    // next to the journal.
    static HealthFacts gather(const Settings &settings);
};

struct HealthCheck {
    QString name; // "backup", "drill", "repair", "space", "console"
    Health health;
    QString text;
};

// One check each: the age of the newest good backup (warning and critical past
// alert/backup_warning_hours and alert/backup_critical_hours), the last drill, the last
// repair's outcome and age, the free space against the next backup (estimated as the size of
// the newest), whether a console runs.
QList<HealthCheck> checkHealth(const Settings &settings, const RunHistory &history,
                               const HealthFacts &facts, const QDateTime &now);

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
