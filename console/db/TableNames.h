#pragma once

#include <QHash>
#include <QString>

namespace sc {

class Connection;

// The tables (and views) of a connection's current database as the server spells them. The
// operations write table names in mixed case, as on a server whose names ignore case; each is
// read as the table the database really has: an exact match wins, else the one table whose
// name differs only in case. No such table, or several and none exact, is a DatabaseError that
// names the table.
class TableNames {
public:
    // Reads the list from information_schema; failures throw DatabaseError.
    explicit TableNames(Connection &connection);

    // The server's name of the table written as name.
    QString resolve(const QString &name) const;

    // Whether the table written as name keeps its changes in transactions; false for engines
    // such as MyISAM, where each statement takes effect on its own.
    bool isTransactional(const QString &name) const;

private:
    QString database_;
    QHash<QString, bool> transactionalByName_;
};

} // namespace sc
