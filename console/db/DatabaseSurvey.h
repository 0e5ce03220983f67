#pragma once

#include "core/DatabaseFacts.h"
#include "core/Settings.h"

namespace sc {

// The facts of the database where names, from information_schema.
std::optional<DatabaseFacts> surveyDatabase(const Settings::Database &where, QString *error);

// The tables of the database schema on the server of where (none when there is no such
// database), by name; nothing, with the reason in error, when the server cannot be asked.
// The server's binary-log GTID state (@@gtid_binlog_pos); nothing, with why in error, when it
// cannot be asked.
std::optional<QString> binaryLogState(const Settings::Database &where, QString *error);

std::optional<QStringList> tablesIn(const Settings::Database &where, const QString &schema,
                                    QString *error);

} // namespace sc
