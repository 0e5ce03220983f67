/*
 * Surveys a database over its own fresh connection for each call, by querying information_schema
 * and server variables. surveyDatabase reads the server version and binary-log flag, then walks
 * the schema's tables to sort them into views, sequences and system-versioned tables and to sum
 * their data sizes. It then collects triggers, routines and events, and counts each versioned
 * table's history rows. Every function turns a DatabaseError into an empty result, with the text
 * written through error, which must not be null.
 */
#include "db/DatabaseSurvey.h"

#include "db/Command.h"
#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/Recordset.h"

namespace sc {

namespace {

// The first column of each row of a query about schema.
QStringList namesOf(Connection &connection, const QString &sql, const QString &schema) {
    // The schema is bound to the query's single placeholder, and the column is read by position,
    // so a query whose column has no alias, such as the routines CONCAT, works too.
    Command command(connection, sql);
    Recordset rows;
    rows.Open(command, {schema});
    QStringList names;
    // RecordCount is exact because the recordset holds the whole result. The last MoveNext steps
    // just past the final row, which is allowed, and an empty result gives an empty list.
    for (int i = 0; i < rows.RecordCount(); ++i, rows.MoveNext())
        names.append(rows.Fields(0).Value.toString());
    return names;
}

// Backticks inside the name are doubled, so a`b becomes `a``b`. This is needed because these names
// are spliced into SQL text below rather than bound.
QString quoted(const QString &name) {
    return QLatin1Char('`') + QString(name).replace(QLatin1Char('`'), QLatin1String("``")) +
           QLatin1Char('`');
}

} // namespace

std::optional<DatabaseFacts> surveyDatabase(const Settings::Database &where, QString *error) {
    try {
        Connection connection;
        connection.Open(where);
        DatabaseFacts facts;
        Recordset server;
        server.Open(QStringLiteral("SELECT VERSION() AS v, @@log_bin AS log_bin"), connection);
        facts.serverVersion = server.Fields(QStringLiteral("v")).Value.toString();
        // Only a value that reads as the number 1 sets binaryLog.
        facts.binaryLog = server.Fields(QStringLiteral("log_bin")).Value.toInt() == 1;
        Command command(connection, QStringLiteral("SELECT TABLE_NAME AS name, TABLE_TYPE AS type, "
                                                   "ENGINE AS engine, DATA_LENGTH AS bytes FROM "
                                                   "information_schema.TABLES WHERE "
                                                   "TABLE_SCHEMA = ? ORDER BY TABLE_NAME"));
        Recordset tables;
        tables.Open(command, {where.name});
        DatabaseObjects &objects = facts.objects;
        for (int i = 0; i < tables.RecordCount(); ++i, tables.MoveNext()) {
            const QString name = tables.Fields(QStringLiteral("name")).Value.toString();
            const QString type = tables.Fields(QStringLiteral("type")).Value.toString();
            facts.tables.append(name);
            // A null DATA_LENGTH converts to 0, so a table without a size adds nothing to the
            // total.
            facts.dataBytes += tables.Fields(QStringLiteral("bytes")).Value.toLongLong();
            // Views get no engine entry, so the engines map keys only non-view tables, including
            // sequences and versioned ones.
            if (type == QLatin1String("VIEW")) {
                objects.views.append(name);
                continue;
            }
            objects.engines.insert(name, tables.Fields(QStringLiteral("engine")).Value.toString());
            if (type == QLatin1String("SEQUENCE"))
                objects.sequences.append(name);
            else if (type == QLatin1String("SYSTEM VERSIONED"))
                objects.versioned.insert(name, 0);
        }
        // The fetched rows are released before the follow-up queries run on the same connection.
        tables.Close();
        objects.triggers = namesOf(connection,
                                   QStringLiteral("SELECT TRIGGER_NAME FROM "
                                                  "information_schema.TRIGGERS WHERE "
                                                  "TRIGGER_SCHEMA = ? ORDER BY TRIGGER_NAME"),
                                   where.name);
        objects.routines = namesOf(connection,
                                   QStringLiteral("SELECT CONCAT(ROUTINE_TYPE, ' ', ROUTINE_NAME) "
                                                  "FROM information_schema.ROUTINES WHERE "
                                                  "ROUTINE_SCHEMA = ? ORDER BY 1"),
                                   where.name);
        objects.events = namesOf(connection,
                                 QStringLiteral("SELECT EVENT_NAME FROM information_schema.EVENTS "
                                                "WHERE EVENT_SCHEMA = ? ORDER BY EVENT_NAME"),
                                 where.name);
        // The history rows are all rows less the current ones (the column that ends a row's
        // time may have any name).
        for (auto it = objects.versioned.begin(); it != objects.versioned.end(); ++it) {
            // The result is schema-qualified, for example `db`.`t`.
            const QString table = quoted(where.name) + QLatin1Char('.') + quoted(it.key());
            Recordset history;
            // Both %1 markers take the same table. FOR SYSTEM_TIME ALL counts current plus history
            // rows, so 10 in all less 7 current leaves 3 history rows.
            history.Open(QStringLiteral("SELECT (SELECT COUNT(*) FROM %1 FOR SYSTEM_TIME ALL) - "
                                        "(SELECT COUNT(*) FROM %1) AS history")
                             .arg(table),
                         connection);
            // The count is written in place through the iterator, which replaces the placeholder
            // 0.
            it.value() = history.Fields(QStringLiteral("history")).Value.toLongLong();
        }
        return facts;
    } catch (const DatabaseError &e) {
        *error = e.text();
        return std::nullopt;
    }
}

std::optional<QString> binaryLogState(const Settings::Database &where, QString *error) {
    try {
        Connection connection;
        connection.Open(where);
        Recordset state;
        state.Open(QStringLiteral("SELECT @@gtid_binlog_pos AS state"), connection);
        return state.Fields(QStringLiteral("state")).Value.toString();
    } catch (const DatabaseError &e) {
        *error = e.text();
        return std::nullopt;
    }
}

// This queries the given schema rather than where.name. A schema with no tables, or one that does
// not exist, yields an empty list, not nothing.
std::optional<QStringList> tablesIn(const Settings::Database &where, const QString &schema,
                                    QString *error) {
    try {
        Connection connection;
        connection.Open(where);
        Command command(connection, QStringLiteral("SELECT TABLE_NAME AS name FROM "
                                                   "information_schema.TABLES WHERE "
                                                   "TABLE_SCHEMA = ? ORDER BY TABLE_NAME"));
        Recordset tables;
        tables.Open(command, {schema});
        QStringList names;
        for (int i = 0; i < tables.RecordCount(); ++i, tables.MoveNext())
            names.append(tables.Fields(QStringLiteral("name")).Value.toString());
        return names;
    } catch (const DatabaseError &e) {
        *error = e.text();
        return std::nullopt;
    }
}

} // namespace sc
