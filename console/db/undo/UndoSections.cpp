/*
 * Builds the undo sections that the operations declare for the rows they update, delete or insert.
 * Each section takes its table, identity and key from the table's shape and lists its columns key
 * first. selectKept turns those columns into a query whose rows are ready-made record lines, and
 * stageRows hands those lines to the UndoWriter. The remaining helpers name the record's database,
 * read a table's shape, set the isolation level and log the record's id.
 */
#include "db/undo/UndoSections.h"

#include "core/Log.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "db/undo/UndoWriter.h"

#include <QSqlDatabase>
#include <algorithm>

namespace sc {

namespace {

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
    // Matching is case-insensitive and the key's spelling wins: key [id] with wanted [name, ID]
    // gives [id, name]; a column listed twice in wanted is kept once.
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
    // Also true for an empty key, since all_of over no columns holds; the columns are then the
    // inserted ones and the key stays empty.
    const bool keyInserted =
        std::all_of(shape.key.cbegin(), shape.key.cend(),
                    [&](const QString &c) { return inserted.contains(c, Qt::CaseInsensitive); });
    if (numbered || (keyInserted && shape.identity != TableShape::Identity::AllValues)) {
        section.columns = keyThen(shape.key, inserted);
    } else {
        // Here the inserted values themselves identify each row: key [id] with inserted [name,
        // city] gives key and columns [name, city] with identity AllValues.
        section.identity = TableShape::Identity::AllValues;
        section.key = inserted;
        section.columns = inserted;
    }
    return section;
}

QString selectKept(const UndoSection &section, int index, const TableShape &shape) {
    // Each value in the server's own text form (dates, decimals), as JSON: text quoted, bytes
    // in base64, Null as null; the line as UndoRecord::rowLine writes it.
    QStringList parts = {QStringLiteral("'[%1'").arg(index)};
    // Between '[index' and ']', each column adds a ',' literal and then its value expression. For
    // index 2 and columns id, name the server concatenates '[2', ',', <id>, ',', <name>, ']' into
    // text such as [2,"7","Ann"]. IFNULL is needed because CONCAT yields NULL when any part is
    // NULL; a NULL column writes null instead.
    for (const QString &column : section.columns) {
        const QString name = quotedName(column);
        parts.append(QStringLiteral("','"));
        if (shape.binary.contains(column, Qt::CaseInsensitive))
            parts.append(QStringLiteral("IFNULL(CONCAT('{\"base64\":\"', REPLACE(TO_BASE64(%1), "
                                        "'\\n', ''), '\"}'), 'null')")
                             .arg(name));
        else if (shape.plain.contains(column, Qt::CaseInsensitive))
            parts.append(QStringLiteral("IFNULL(CONCAT('\"', %1, '\"'), 'null')").arg(name));
        else
            parts.append(QStringLiteral("IFNULL(JSON_QUOTE(CAST(%1 AS CHAR)), 'null')").arg(name));
    }
    parts.append(QStringLiteral("']'"));
    return QStringLiteral("SELECT CONCAT(%1) AS line FROM %2 ")
        .arg(parts.join(QStringLiteral(", ")), quotedName(shape.table));
}

// Reads exactly RecordCount rows, moving forward after each one, so the recordset must stand on
// its first row; only field 0, the line, is used, sent as UTF-8.
void stageRows(UndoWriter &undo, Recordset &rows) {
    for (int n = rows.RecordCount(); n > 0; --n, rows.MoveNext())
        undo.stageLine(rows.Fields(0).Value.toString().toUtf8());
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
    // A SESSION setting applies to the transactions the connection begins after this call, not to
    // one already open.
    connection.Execute(QStringLiteral("SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ"));
}

void logRecord(const QString &operation, const QString &id) {
    if (!id.isEmpty())
        Log::write(QStringLiteral("%1: its changes are kept in the undo record %2 (--run undo %2)")
                       .arg(operation, id));
}

} // namespace sc
