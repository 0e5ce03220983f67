#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace sc {

// The objects of a database a backup must hold, by name.
struct DatabaseObjects {
    QMap<QString, QString> engines; // each table and sequence: its storage engine
    QStringList views;
    QStringList triggers;
    QStringList routines; // "PROCEDURE name" or "FUNCTION name"
    QStringList events;
    QStringList sequences;
    QMap<QString, qint64> versioned; // each system-versioned table: its history rows

    // The tables whose engine has no transactions (all but InnoDB): a consistent dump of
    // them needs their locks.
    QStringList nonTransactional() const {
        QStringList names;
        for (auto it = engines.begin(); it != engines.end(); ++it)
            if (it.value().compare(QLatin1String("InnoDB"), Qt::CaseInsensitive) != 0)
                names.append(it.key());
        return names;
    }
    bool operator==(const DatabaseObjects &) const = default;
};

// What a backup records and estimates from the server before its dump starts.
struct DatabaseFacts {
    QString serverVersion;
    QStringList tables;   // of the database, by name (views and sequences too)
    qint64 dataBytes = 0; // the tables' data length as the server counts it
    DatabaseObjects objects;
    bool binaryLog = false; // the server writes a binary log (@@log_bin)
};

// Asks the server; nothing, with the reason in error, when it cannot.
using DatabaseSurvey = std::function<std::optional<DatabaseFacts>(QString *error)>;

} // namespace sc
