#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace sc {

// What a backup records and estimates from the server before its dump starts.
struct DatabaseFacts {
    QString serverVersion;
    QStringList tables;   // of the database, by name
    qint64 dataBytes = 0; // the tables' data length as the server counts it
};

// Asks the server; nothing, with the reason in error, when it cannot.
using DatabaseSurvey = std::function<std::optional<DatabaseFacts>(QString *error)>;

} // namespace sc
