#pragma once

#include "db/Connection.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

class QSqlQuery;

namespace sc {

class Command;

// One column of a recordset's current row.
struct Field {
    QVariant Value; // isNull() for a Null
};

// A client-side recordset: opening it fetches the whole result, so RecordCount is exact and
// later changes to the tables do not move the rows being walked. Fields are found by name
// without regard to case. Failures throw DatabaseError.
class Recordset {
public:
    ObjectState State() const { return open_ ? adStateOpen : adStateClosed; }

    // Runs a query text on the connection.
    void Open(const QString &source, Connection &connection);
    // Runs a prepared query with values bound in placeholder order.
    void Open(Command &command, const QVariantList &values);

    int RecordCount() const;
    int columnCount() const { return columns_; }
    // The named column of the current row; throws when there is no such column or no row.
    Field Fields(const QString &name) const;
    // The same by the column's position, found once with ordinal() for a walk over many rows.
    Field Fields(int ordinal) const;
    int ordinal(const QString &name) const;
    void MoveNext();
    void Close();

private:
    void fetch(QSqlQuery &query);

    bool open_ = false;
    int columns_ = 0;
    QHash<QString, int> columnByLowerName_;
    QVector<QVector<QVariant>> rows_;
    int current_ = 0;
};

} // namespace sc
