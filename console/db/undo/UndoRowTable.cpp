#include "db/undo/UndoRowTable.h"

#include "db/Command.h"
#include "db/Connection.h"
#include "db/DatabaseError.h"

#include <algorithm>

namespace sc {

namespace {

// Rows a statement carries into the table: a JSON text well below the server's packet limit.
constexpr qsizetype kRowsPerFill = 5000;
// What the server says when a row does not fit the table in memory: ER_RECORD_FILE_FULL (it
// reached max_heap_table_size), ER_DUP_ENTRY (a record that holds a row twice).
constexpr int kTableFull = 1114;
constexpr int kDuplicate = 1062;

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

    // The rows' lines go to the server as JSON arrays, which it takes apart: a value is text,
    // bytes in base64 (looked for only in a column where the record holds some), or Null. A
    // column that holds bytes is read as bytes, its text too: as text, the server would take the
    // bytes for characters of the database's character set, and refuse those that are none.
    void fill(const QList<const UndoRow *> &rows) {
        QStringList columns;
        QStringList values;
        for (qsizetype i = 0; i < section_.columns.size(); ++i) {
            const bool bytes = section_.holdsBytes.value(i);
            columns.append(QStringLiteral("`v%1` %2 PATH '$[%3]'")
                               .arg(i)
                               .arg(bytes ? QStringLiteral("LONGBLOB") : QStringLiteral("LONGTEXT"))
                               .arg(i + 1));
            if (!bytes) {
                values.append(QStringLiteral("j.`v%1`").arg(i));
                continue;
            }
            columns.append(QStringLiteral("`b%1` LONGTEXT PATH '$[%2].base64'").arg(i).arg(i + 1));
            values.append(
                QStringLiteral("IF(j.`b%1` IS NULL, j.`v%1`, FROM_BASE64(j.`b%1`))").arg(i));
        }
        Command insert(cn_, QStringLiteral("INSERT INTO %1 (%2, %3) SELECT j.n + ?, %4 FROM "
                                           "JSON_TABLE(?, '$[*]' COLUMNS (n FOR ORDINALITY, %5)) j")
                                .arg(name_, rowColumn_, quotedNames(section_.columns),
                                     values.join(QStringLiteral(", ")),
                                     columns.join(QStringLiteral(", "))));
        for (qsizetype first = 0; first < rows.size(); first += kRowsPerFill) {
            const qsizetype end = std::min(rows.size(), first + kRowsPerFill);
            QByteArray json = "[";
            for (qsizetype i = first; i < end; ++i) {
                json += rows.at(i)->line;
                json += ',';
            }
            json.back() = ']';
            insert.Execute({first, QString::fromUtf8(json)});
        }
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
    if (!table.createInMemory()) {
        table.fill(rows);
        return;
    }
    try {
        table.fill(rows);
    } catch (const DatabaseError &error) {
        if (error.code() != kTableFull && error.code() != kDuplicate)
            throw;
        table.create(false);
        table.fill(rows);
    }
}

} // namespace sc
