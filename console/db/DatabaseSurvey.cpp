#include "db/DatabaseSurvey.h"

#include "db/Command.h"
#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/Recordset.h"

namespace sc {

std::optional<DatabaseFacts> surveyDatabase(const Settings::Database &where, QString *error) {
    try {
        Connection connection;
        connection.Open(where);
        DatabaseFacts facts;
        Recordset version;
        version.Open(QStringLiteral("SELECT VERSION() AS v"), connection);
        facts.serverVersion = version.Fields(QStringLiteral("v")).Value.toString();
        Command command(connection,
                        QStringLiteral("SELECT TABLE_NAME AS name, DATA_LENGTH AS bytes FROM "
                                       "information_schema.TABLES WHERE TABLE_SCHEMA = ? "
                                       "ORDER BY TABLE_NAME"));
        Recordset tables;
        tables.Open(command, {where.name});
        for (int i = 0; i < tables.RecordCount(); ++i, tables.MoveNext()) {
            facts.tables.append(tables.Fields(QStringLiteral("name")).Value.toString());
            facts.dataBytes += tables.Fields(QStringLiteral("bytes")).Value.toLongLong();
        }
        return facts;
    } catch (const DatabaseError &e) {
        *error = e.text();
        return std::nullopt;
    }
}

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
