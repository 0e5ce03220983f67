/*
 * Prepares one statement with forward-only results and carries it out with positional values; a
 * failed prepare or execute throws DatabaseError.
 */
#include "db/Command.h"

#include "db/Connection.h"
#include "db/DatabaseError.h"

#include <QSqlError>

namespace sc {

Command::Command(Connection &connection, const QString &text) : query_(connection.openDatabase()) {
    query_.setForwardOnly(true);
    if (!query_.prepare(text))
        throw DatabaseError(query_.lastError());
}

void Command::Execute(const QVariantList &values) {
    // Values bind by position from 0, the first value to the first placeholder.
    for (qsizetype i = 0; i < values.size(); ++i)
        query_.bindValue(int(i), values[i]);
    if (!query_.exec())
        throw DatabaseError(query_.lastError());
}

} // namespace sc
