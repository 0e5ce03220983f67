#include "db/undo/UndoSections.h"

#include "core/Log.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "db/undo/UndoWriter.h"

#include <QSqlDatabase>
#include <algorithm>

namespace sc {

namespace {

QStringList quoted(const QStringList &names) {
    QStringList result;
    for (const QString &name : names)
        result.append(quotedName(name));
    return result;
}

UndoSection sectionOf(const TableShape &shape, UndoSection::Change change) {
    UndoSection section;
    section.change = change;
    section.table = shape.table;
    section.identity = shape.identity;
    section.key = shape.key;
    return section;
}

// The key's columns first, then the others of wanted.
QStringList keyThen(const QStringList &key, const QStringList &wanted) {
    QStringList columns = key;
    for (const QString &column : wanted)
        if (!columns.contains(column, Qt::CaseInsensitive))
            columns.append(column);
    return columns;
}

} // namespace

UndoSection updatedSection(const TableShape &shape, const QStringList &written,
                           const QVariantList &values) {
    UndoSection section = sectionOf(shape, UndoSection::Change::Updated);
    section.columns = keyThen(shape.key, written);
    section.written = written;
    section.writtenValues = values;
    return section;
}

UndoSection deletedSection(const TableShape &shape) {
    UndoSection section = sectionOf(shape, UndoSection::Change::Deleted);
    section.columns = keyThen(shape.key, shape.columns);
    return section;
}

UndoSection insertedSection(const TableShape &shape, const QStringList &inserted) {
    UndoSection section = sectionOf(shape, UndoSection::Change::Inserted);
    const bool numbered = !shape.autoIncrement.isEmpty() &&
                          shape.identity != TableShape::Identity::AllValues &&
                          shape.key == QStringList{shape.autoIncrement};
    const bool keyInserted =
        std::all_of(shape.key.cbegin(), shape.key.cend(),
                    [&](const QString &c) { return inserted.contains(c, Qt::CaseInsensitive); });
    if (numbered || (keyInserted && shape.identity != TableShape::Identity::AllValues)) {
        section.columns = keyThen(shape.key, inserted);
    } else {
        section.identity = TableShape::Identity::AllValues;
        section.key = inserted;
        section.columns = inserted;
    }
    return section;
}

QString selectKept(const UndoSection &section, const QString &quotedTable) {
    return QStringLiteral("SELECT %1 FROM %2 ")
        .arg(quoted(section.columns).join(QStringLiteral(", ")), quotedTable);
}

void stageRows(UndoWriter &undo, int section, Recordset &rows) {
    const int n = rows.RecordCount();
    const int columns = rows.columnCount();
    for (int row = 0; row < n; ++row, rows.MoveNext()) {
        QVariantList values;
        values.reserve(columns);
        for (int column = 0; column < columns; ++column)
            values.append(keptValue(rows.Fields(column).Value));
        undo.stage(section, values);
    }
}

UndoRecord recordFor(const QString &operation, Connection &connection,
                     QList<UndoSection> sections) {
    UndoRecord record;
    record.operation = operation;
    record.database = connection.openDatabase().databaseName();
    record.sections = std::move(sections);
    return record;
}

TableShape shapeOf(Connection &connection, const QString &name) {
    return TableShape::read(connection, connection.tables().resolve(name));
}

void lockingReads(Connection &connection) {
    connection.Execute(QStringLiteral("SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ"));
}

void logRecord(const QString &operation, const QString &id) {
    if (!id.isEmpty())
        Log::write(QStringLiteral("%1: its changes are kept in the undo record %2 (--run undo %2)")
                       .arg(operation, id));
}

} // namespace sc
