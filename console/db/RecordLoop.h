#pragma once

#include "core/Reporter.h"
#include "db/DatabaseError.h"
#include "db/Recordset.h"

namespace sc {

// Walks the n rows of an open recordset as the database operations do: n is read once
// before, each row is finished before the next, and progress is reported after each row. An
// error records the row it stopped at; the rows before stay done.
template <typename PerRow>
void forEachRecord(Recordset &records, int n, Reporter &reporter, const QString &what,
                   PerRow perRow) {
    for (int row = 1; row <= n; ++row) {
        try {
            perRow(records);
        } catch (DatabaseError &error) {
            error.setRow(row, n);
            throw;
        }
        records.MoveNext();
        reporter.progress(what, row, n);
    }
}

// The value of a column that must not be Null.
inline QVariant requiredValue(const Recordset &records, const QString &column) {
    QVariant value = records.Fields(column).Value;
    if (value.isNull())
        throw DatabaseError(QStringLiteral("%1 is Null").arg(column));
    return value;
}

} // namespace sc
