#pragma once

#include "db/DatabaseError.h"
#include "db/Recordset.h"
#include "db/WriteBatch.h"

namespace sc {

// Walks the n rows of an open recordset as the database operations do: n is read once
// before, each row's writes are finished before the next row, and batch commits them. An
// error records the row it stopped at; the rows before stay written.
template <typename PerRow>
void forEachRecord(Recordset &records, int n, WriteBatch &batch, PerRow perRow) {
    for (int row = 1; row <= n; ++row) {
        try {
            perRow(records);
        } catch (DatabaseError &error) {
            batch.stop(error, row);
            throw;
        }
        records.MoveNext();
        batch.written(1);
    }
    batch.finish();
}

// The value of a column that must not be Null.
inline QVariant requiredValue(const Recordset &records, const QString &column) {
    QVariant value = records.Fields(column).Value;
    if (value.isNull())
        throw DatabaseError(QStringLiteral("%1 is Null").arg(column));
    return value;
}

} // namespace sc
