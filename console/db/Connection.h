#pragma once

#include "core/Settings.h"
#include "db/TableNames.h"

#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace sc {

// The state of a connection or a recordset.
enum ObjectState { adStateClosed = 0, adStateOpen = 1 };

// A connection to the hospital database with the few members the operations use: State,
// Open, Execute, Close. Each instance has a Qt SQL connection of its own (QMYSQL driver),
// usable only on the thread that created it. Failures throw DatabaseError.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    ObjectState State() const;

    // Opens the connection to the server that where names: through its socket when one is
    // set, otherwise over TCP to its host and port. Connecting, and each read or write of
    // the connection, end with an error when the server does not answer within where's
    // time limits.
    void Open(const Settings::Database &where);

    // Carries out a statement; any result set is discarded.
    void Execute(const QString &statement);

    void Close();

    // A transaction: the statements until CommitTrans take effect together.
    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();

    // The tables of the current database, read at the first call after Open.
    const TableNames &tables();
    // The table written as name (see TableNames), as an identifier quoted for a statement.
    QString table(const QString &name);

    // The underlying connection, for commands and recordsets; throws when closed.
    QSqlDatabase &openDatabase();

private:
    QString name_;
    QSqlDatabase db_;
    std::optional<TableNames> tables_;
};

} // namespace sc
