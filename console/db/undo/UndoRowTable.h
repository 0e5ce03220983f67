#pragma once

#include "db/undo/UndoRecord.h"

#include <QList>
#include <QString>

namespace sc {

class Connection;

// The rows of one section of an undo record handed to the server, for the statements that put
// them back to join to its table: a temporary table of the session, name, with the section's
// columns and each row's place among rows (from 1) in the column rowColumn.
//
// The table is held in memory with a unique index on the section's key, which the join uses.
// Where the MEMORY engine cannot hold the section's columns (BLOB, TEXT, a key too long), or the
// rows outgrow its limit (the server's max_heap_table_size) or hold a key twice (a record made
// by hand), it is made again as the server makes its other temporary tables, without the index,
// and filled from the start.
void fillRowTable(Connection &cn, const QString &name, const QString &rowColumn,
                  const UndoSection &section, const QList<const UndoRow *> &rows);

} // namespace sc
