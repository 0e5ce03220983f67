#pragma once

#include <QString>
#include <QStringList>

namespace sc {

class Connection;

// What an undo record needs to know of a table: its columns and how one of its rows is told
// apart from the others. A row is identified by the table's primary key, else by a unique key
// whose columns may not be Null, else (a table with neither) by the values of all its columns;
// never by its position.
struct TableShape {
    enum class Identity { PrimaryKey, UniqueKey, AllValues };

    QString table;       // as the server spells it
    QStringList columns; // those a statement can write (generated columns left out), in order
    QStringList key;     // the identifying columns; all of columns with AllValues
    Identity identity = Identity::AllValues;
    QString autoIncrement; // the column the server numbers; empty: none
    QStringList binary;    // the columns whose values are bytes, not text
    QStringList plain;     // numbers, dates and times: their text needs no escaping

    // Reads the shape of table (the server's spelling) in the connection's database; a table
    // without a column it can write is a DatabaseError.
    static TableShape read(Connection &connection, const QString &table);

    // "primary", "unique", "all": the word the record keeps, and back.
    static QString identityName(Identity identity);
    static bool identityFromName(const QString &name, Identity *identity);
};

// column as an identifier quoted for a statement.
QString quotedName(const QString &column);
// The columns quoted and listed, each after prefix: "x.`a`, x.`b`".
QString quotedNames(const QStringList &columns, const QString &prefix = {});

} // namespace sc
