/*
 * Reads from information_schema what an undo record needs of one table: the columns a statement
 * can write, which of them hold bytes or plain values, the auto-increment column, and the columns
 * that identify a row. read takes the columns in ordinal order, then picks the key from the unique
 * indexes, the primary key first, falling back to all columns. The file also maps Identity values
 * to the words a record stores, and quotes identifiers for the statements built from a shape.
 */
#include "db/undo/TableShape.h"

#include "db/Command.h"
#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/Recordset.h"

#include <algorithm>
#include <array>
#include <utility>

namespace sc {

namespace {

// The words for each Identity; identityName and identityFromName both search this table, so the
// two stay inverse.
constexpr std::array<std::pair<TableShape::Identity, const char *>, 3> kIdentityNames = {{
    {TableShape::Identity::PrimaryKey, "primary"},
    {TableShape::Identity::UniqueKey, "unique"},
    {TableShape::Identity::AllValues, "all"},
}};

QString text(const Recordset &rows, const char *column) {
    return rows.Fields(QLatin1String(column)).Value.toString();
}

struct UniqueIndex {
    QString name;
    QStringList columns;
};

// The unique indexes of table, the primary key first.
QList<UniqueIndex> uniqueIndexes(Connection &connection, const QString &table) {
    // Sorting on index_name <> 'PRIMARY' puts the primary key (0) before the rest (1); within an
    // index, seq_in_index keeps the key's column order, so each index's rows arrive together.
    Command query(
        connection,
        QStringLiteral("SELECT index_name, column_name FROM information_schema.statistics "
                       "WHERE table_schema = DATABASE() AND table_name = ? AND "
                       "non_unique = 0 ORDER BY index_name <> 'PRIMARY', index_name, "
                       "seq_in_index"));
    Recordset rows;
    rows.Open(query, {table});
    QList<UniqueIndex> indexes;
    for (int n = rows.RecordCount(); n > 0; --n, rows.MoveNext()) {
        const QString index = text(rows, "index_name");
        // A new index begins where the name changes: the rows PRIMARY/id, uq/a, uq/b give
        // PRIMARY(id) and uq(a, b).
        if (indexes.isEmpty() || indexes.last().name != index)
            indexes.append({index, {}});
        indexes.last().columns.append(text(rows, "column_name"));
    }
    return indexes;
}

} // namespace

TableShape TableShape::read(Connection &connection, const QString &table) {
    Command query(connection,
                  QStringLiteral("SELECT column_name, is_nullable, extra, generation_expression, "
                                 "data_type, character_set_name "
                                 "FROM information_schema.columns WHERE table_schema = DATABASE() "
                                 "AND table_name = ? ORDER BY ordinal_position"));
    Recordset rows;
    rows.Open(query, {table});
    TableShape shape;
    shape.table = table;
    QStringList notNull;
    for (int n = rows.RecordCount(); n > 0; --n, rows.MoveNext()) {
        // Generated columns carry a non-empty expression; other columns report Null or an empty
        // one, and are kept.
        if (!rows.Fields(QStringLiteral("generation_expression")).Value.isNull() &&
            !text(rows, "generation_expression").isEmpty())
            continue;
        const QString column = text(rows, "column_name");
        shape.columns.append(column);
        if (text(rows, "is_nullable") == QLatin1String("NO"))
            notNull.append(column);
        // Should several columns report auto_increment, the last one read is kept.
        if (text(rows, "extra").contains(QLatin1String("auto_increment"), Qt::CaseInsensitive))
            shape.autoIncrement = column;
        // Binary strings, blobs and bits hold bytes, which the record keeps apart from text.
        const QString type = text(rows, "data_type").toLower();
        if (type.contains(QLatin1String("binary")) || type.contains(QLatin1String("blob")) ||
            type == QLatin1String("bit"))
            shape.binary.append(column);
        static const QStringList kPlain = {"tinyint", "smallint", "mediumint", "int",  "bigint",
                                           "decimal", "float",    "double",    "date", "datetime",
                                           "time",    "year",     "timestamp"};
        if (kPlain.contains(type))
            shape.plain.append(column);
    }
    if (shape.columns.isEmpty())
        throw DatabaseError(
            QStringLiteral("the table %1 has no column an undo can write").arg(table));
    // Until a qualifying unique index is found, every column identifies the row and identity stays
    // AllValues.
    shape.key = shape.columns;
    // A primary key's columns are never Null; a unique key with a column that may be Null
    // tells nothing of the rows that hold one.
    for (const UniqueIndex &index : uniqueIndexes(connection, table)) {
        const bool primary = index.name == QLatin1String("PRIMARY");
        if (!primary && !std::all_of(index.columns.cbegin(), index.columns.cend(),
                                     [&](const QString &c) { return notNull.contains(c); }))
            continue;
        // The first qualifying index wins, and since the primary key sorts first it is taken
        // whenever the table has one.
        shape.key = index.columns;
        shape.identity = primary ? Identity::PrimaryKey : Identity::UniqueKey;
        break;
    }
    return shape;
}

QString TableShape::identityName(Identity identity) {
    for (const auto &[value, name] : kIdentityNames)
        if (value == identity)
            return QString::fromLatin1(name);
    // An Identity missing from the table gives an empty name.
    return {};
}

bool TableShape::identityFromName(const QString &name, Identity *identity) {
    for (const auto &[value, candidate] : kIdentityNames)
        if (name == QLatin1String(candidate)) {
            *identity = value;
            return true;
        }
    // On an unknown word *identity is left as it was.
    return false;
}

QString quotedName(const QString &column) {
    QString quoted = column;
    // Backticks inside the name are doubled, so a`b becomes `a``b`.
    return QLatin1Char('`') + quoted.replace(QLatin1Char('`'), QStringLiteral("``")) +
           QLatin1Char('`');
}

QString quotedNames(const QStringList &columns, const QString &prefix) {
    QStringList quoted;
    for (const QString &column : columns)
        quoted.append(prefix + quotedName(column));
    return quoted.join(QStringLiteral(", "));
}

} // namespace sc
