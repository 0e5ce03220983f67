#include "db/undo/UndoRowTable.h"

#include "db/BulkInsert.h"
#include "db/Connection.h"
#include "db/DatabaseError.h"

#include <simdjson.h>
#include <string>

namespace sc {

namespace {

// What the server says when a row does not fit the table in memory: ER_RECORD_FILE_FULL (it
// reached max_heap_table_size), ER_DUP_ENTRY (a record that holds a row twice).
constexpr int kTableFull = 1114;
constexpr int kDuplicate = 1062;

// A value of a row as UndoRecord::read checked it: Null, text, or bytes in base64.
void append(BulkColumn &column, simdjson::dom::element value) {
    std::string_view text;
    if (value.is_null())
        column.appendNull();
    else if (!value.get_string().get(text))
        column.append(text);
    else if (!value["base64"].get_string().get(text)) {
        const QByteArray bytes =
            QByteArray::fromBase64(QByteArray(text.data(), qsizetype(text.size())));
        column.append({bytes.constData(), size_t(bytes.size())});
    } else
        throw DatabaseError(QStringLiteral("a value of the undo record cannot be read"));
}

class RowTable {
public:
    RowTable(Connection &cn, const QString &name, const QString &rowColumn,
             const UndoSection &section)
        : cn_(cn), name_(name), rowColumn_(rowColumn), section_(section) {}

    // Made in memory; false when the server cannot hold these columns so.
    bool createInMemory() {
        try {
            create(true);
            return true;
        } catch (const DatabaseError &error) {
            if (error.isClientError())
                throw;
        }
        create(false);
        return false;
    }

    void create(bool inMemory) {
        cn_.Execute(QStringLiteral("DROP TEMPORARY TABLE IF EXISTS %1").arg(name_));
        const bool keyed = section_.identity != TableShape::Identity::AllValues;
        const QString index =
            inMemory && keyed
                ? QStringLiteral(", UNIQUE KEY USING BTREE (%1)").arg(quotedNames(section_.key))
                : QString();
        cn_.Execute(QStringLiteral("CREATE TEMPORARY TABLE %1 (%2 INT NOT NULL DEFAULT 0%3)%4 "
                                   "SELECT %5 FROM %6 LIMIT 0")
                        .arg(name_, rowColumn_, index,
                             inMemory ? QStringLiteral(" ENGINE=MEMORY") : QString(),
                             quotedNames(section_.columns), quotedName(section_.table)));
    }

    // The rows' values column by column, each row's place among rows first: text as it is and
    // bytes as bytes (a column that holds some is bound as bytes: its text is then the bytes of
    // its UTF-8).
    std::vector<BulkColumn> columnsOf(const QList<const UndoRow *> &rows) const {
        std::vector<BulkColumn> columns{BulkColumn(false)};
        for (const bool bytes : section_.holdsBytes)
            columns.emplace_back(bytes);
        simdjson::dom::parser parser;
        for (qsizetype r = 0; r < rows.size(); ++r) {
            columns.front().append(std::to_string(r + 1));
            const QByteArrayView line = rows.at(r)->line;
            simdjson::dom::array values;
            if (parser.parse(line.data(), size_t(line.size()), false).get_array().get(values))
                throw DatabaseError(QStringLiteral("a row of the undo record cannot be read"));
            size_t c = 0;
            for (const simdjson::dom::element value : values)
                if (c++ > 0)
                    append(columns[c - 1], value);
        }
        return columns;
    }

    void fill(const std::vector<BulkColumn> &columns) {
        QStringList placeholders(columns.size(), QStringLiteral("?"));
        BulkInsert(cn_, QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (%4)")
                            .arg(name_, rowColumn_, quotedNames(section_.columns),
                                 placeholders.join(QStringLiteral(", "))))
            .execute(columns);
    }

private:
    Connection &cn_;
    const QString &name_;
    const QString &rowColumn_;
    const UndoSection &section_;
};

} // namespace

void fillRowTable(Connection &cn, const QString &name, const QString &rowColumn,
                  const UndoSection &section, const QList<const UndoRow *> &rows) {
    RowTable table(cn, name, rowColumn, section);
    const std::vector<BulkColumn> columns = table.columnsOf(rows);
    if (!table.createInMemory()) {
        table.fill(columns);
        return;
    }
    try {
        table.fill(columns);
    } catch (const DatabaseError &error) {
        if (error.code() != kTableFull && error.code() != kDuplicate)
            throw;
        table.create(false);
        table.fill(columns);
    }
}

} // namespace sc
