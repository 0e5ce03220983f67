/*
 * Builds, from information_schema, a map of every table and view in the connection's current
 * database to whether its engine keeps transactions, then answers name lookups against that map.
 * resolve turns a name as the operations write it into the server's spelling, and isTransactional
 * looks up the resolved name, so both throw DatabaseError for an unknown or ambiguous name.
 */
#include "db/TableNames.h"

#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/Recordset.h"

#include <QStringList>

namespace sc {

TableNames::TableNames(Connection &connection) {
    Recordset tables;
    database_ = connection.openDatabase().databaseName();
    // The LEFT JOIN keeps views, which have no engine: their transactions column is Null, so they
    // map to false.
    tables.Open(QStringLiteral("SELECT t.table_name AS name, "
                               "e.transactions AS transactions FROM information_schema.tables t "
                               "LEFT JOIN information_schema.engines e ON e.engine = t.engine "
                               "WHERE t.table_schema = DATABASE()"),
                connection);
    for (int row = tables.RecordCount(); row > 0; --row) {
        transactionalByName_.insert(
            tables.Fields(QStringLiteral("name")).Value.toString(),
            tables.Fields(QStringLiteral("transactions")).Value.toString() == QLatin1String("YES"));
        tables.MoveNext();
    }
    tables.Close();
}

QString TableNames::resolve(const QString &name) const {
    if (transactionalByName_.contains(name))
        return name;
    QStringList matches;
    for (auto table = transactionalByName_.keyBegin(); table != transactionalByName_.keyEnd();
         ++table)
        if (table->compare(name, Qt::CaseInsensitive) == 0)
            matches.append(*table);
    if (matches.size() == 1)
        return matches.first();
    if (matches.isEmpty())
        throw DatabaseError(QStringLiteral("the database %1 has no table %2").arg(database_, name));
    // Sorted so the message lists the candidates in a fixed order, e.g. Products, products.
    matches.sort();
    throw DatabaseError(QStringLiteral("the database %1 has no table %2 but several that differ "
                                       "from it only in case: %3")
                            .arg(database_, name, matches.join(QStringLiteral(", "))));
}

bool TableNames::isTransactional(const QString &name) const {
    return transactionalByName_.value(resolve(name));
}

} // namespace sc
