/*
 * Copies a whole query result into memory, so a recordset can be walked, counted and read by
 * column name or position after the query is released. Open is allowed only when the recordset is
 * closed, and every reader requires it to be open.
 */
#include "db/Recordset.h"

#include "db/Command.h"
#include "db/DatabaseError.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace sc {

namespace {

void requireOpen(bool open) {
    if (!open)
        throw DatabaseError(QStringLiteral("the recordset is closed"));
}

} // namespace

void Recordset::Open(const QString &source, Connection &connection) {
    if (open_)
        throw DatabaseError(QStringLiteral("the recordset is already open"));
    QSqlQuery query(connection.openDatabase());
    // Forward-only suffices because each row is read exactly once, into rows_.
    query.setForwardOnly(true);
    if (!query.exec(source))
        throw DatabaseError(query.lastError());
    fetch(query);
}

void Recordset::Open(Command &command, const QVariantList &values) {
    if (open_)
        throw DatabaseError(QStringLiteral("the recordset is already open"));
    // The command runs first, and its result is then copied like a text query's.
    command.Execute(values);
    fetch(command.result());
}

void Recordset::fetch(QSqlQuery &query) {
    const QSqlRecord record = query.record();
    const int columns = record.count();
    columns_ = columns;
    columnByLowerName_.clear();
    for (int i = 0; i < columns; ++i) {
        // Of two columns with the same name, a look-up by name finds the first.
        const QString lower = record.fieldName(i).toLower();
        if (!columnByLowerName_.contains(lower))
            columnByLowerName_.insert(lower, i);
    }
    rows_.clear();
    while (query.next()) {
        QVector<QVariant> row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i)
            row.append(query.value(i));
        rows_.append(std::move(row));
    }
    // The check comes after the row loop, because a failure can end next() early and would
    // otherwise pass for a short result.
    if (query.lastError().isValid())
        throw DatabaseError(query.lastError());
    query.finish();
    current_ = 0;
    open_ = true;
}

int Recordset::RecordCount() const {
    requireOpen(open_);
    return int(rows_.size());
}

Field Recordset::Fields(const QString &name) const { return Fields(ordinal(name)); }

Field Recordset::Fields(int ordinal) const {
    requireOpen(open_);
    if (ordinal < 0 || ordinal >= columns_)
        throw DatabaseError(QStringLiteral("the result has no column %1").arg(ordinal));
    // After MoveNext passes the last row, current_ equals the row count, and reading there throws.
    if (current_ >= rows_.size())
        throw DatabaseError(QStringLiteral("the recordset has no current row"));
    return Field{rows_[current_][ordinal]};
}

int Recordset::ordinal(const QString &name) const {
    requireOpen(open_);
    const auto column = columnByLowerName_.constFind(name.toLower());
    if (column == columnByLowerName_.constEnd())
        throw DatabaseError(QStringLiteral("the result has no column %1").arg(name));
    return *column;
}

void Recordset::MoveNext() {
    requireOpen(open_);
    // One step onto the one-past-end position is allowed, but a second step throws.
    if (current_ >= rows_.size())
        throw DatabaseError(QStringLiteral("the recordset has no current row"));
    ++current_;
}

void Recordset::Close() {
    requireOpen(open_);
    open_ = false;
    columns_ = 0;
    columnByLowerName_.clear();
    rows_.clear();
    current_ = 0;
}

} // namespace sc
