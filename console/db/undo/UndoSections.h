#pragma once

#include "db/undo/UndoRecord.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace sc {

class Connection;
class Recordset;
class UndoWriter;

// How the operations declare what they change and hand the rows to their undo record.

// Rows of shape whose columns written are set to values: each keeps its key and the previous
// values of written (all its values when the table has no key).
UndoSection updatedSection(const TableShape &shape, const QStringList &written,
                           const QVariantList &values);
// Rows of shape that are deleted: each keeps all its values.
UndoSection deletedSection(const TableShape &shape);
// Rows inserted into shape with the columns inserted: each keeps the values written, and the
// number the server gave it when that is the table's key. Without a key among them the values
// identify the row.
UndoSection insertedSection(const TableShape &shape, const QStringList &inserted);

// The query that reads the rows of section (its index in the record) of the table shape as the
// record keeps them, one line each, made by the server: "SELECT ... FROM <table> "; the caller
// adds the condition and FOR UPDATE.
QString selectKept(const UndoSection &section, int index, const TableShape &shape);

// Stages the lines of an open recordset of selectKept.
void stageRows(UndoWriter &undo, Recordset &rows);

// The record a run of operation begins with, on the connection's database.
UndoRecord recordFor(const QString &operation, Connection &connection, QList<UndoSection> sections);

// Reads the shape of the table written as name (see TableNames).
TableShape shapeOf(Connection &connection, const QString &name);

// The locking reads of the connection's transactions lock the gaps between rows too, so that
// no row can join the rows read before the statements that change them run.
void lockingReads(Connection &connection);

// Says in the log which record a run of operation left; nothing when id is empty.
void logRecord(const QString &operation, const QString &id);

} // namespace sc
