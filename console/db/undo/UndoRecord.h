#pragma once

#include "db/undo/TableShape.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace sc {

// What one run changed in one table, and how each of its rows is kept.
struct UndoSection {
    enum class Change {
        Updated,  // a row keeps its key and the previous values of the columns written
        Deleted,  // a row keeps all its values
        Inserted, // a row keeps its key and the values written
    };
    Change change = Change::Updated;
    QString table;
    TableShape::Identity identity = TableShape::Identity::AllValues;
    QStringList key;     // identifying columns, among columns
    QStringList columns; // the values each row keeps, in this order
    // Updated: the columns the run wrote (among columns) and the value it wrote into each.
    QStringList written;
    QVariantList writtenValues;
    // After read(): for each of columns, whether a row holds bytes in it.
    QList<bool> holdsBytes;
};

struct UndoRow {
    int section = 0;
    QByteArrayView line; // without its newline, in UndoRecord::text, which keeps room for
                         // simdjson's padding past its end
};

// The undo record of one run: a file of JSON lines. The first line says what ran (operation,
// start, server, database) and declares the sections; each following line is one row,
// [section, value, ...], a value being Null, text or bytes (of a binary column); the last line
// closes it with the end, the row count, the rows whose commit the server did not confirm,
// whether its run was killed, and the SHA-256 of every line before it. A record without its
// closing line, or whose content does not match it, is refused whole.
struct UndoRecord {
    QString id;
    QString operation;
    QDateTime started;
    QDateTime ended;
    QString server;
    QString database;
    QList<UndoSection> sections;
    QList<UndoRow> rows;    // empty after readSummary
    QByteArray text;        // the file as read, which rows' lines point into: left unchanged
    qsizetype rowCount = 0; // as the closing line says
    int inDoubt = 0;
    // Sealed after its run was killed: the rows of its last batch may not have been changed
    // (undo finds them as they were before and leaves them so).
    bool interrupted = false;

    // The lines as the writer puts them, each ending with a newline.
    QByteArray headerLine() const;
    static QByteArray rowLine(int section, const QVariantList &values);
    static QByteArray closingLine(const QDateTime &ended, qsizetype rows, int inDoubt,
                                  bool interrupted, const QByteArray &sha256);

    // Reads and checks the record at path (its id is the file's name); nothing, with the
    // reason in error, when it is not a whole and valid record.
    static std::optional<UndoRecord> read(const QString &path, QString *error);
    // Only what a list shows: the first and the closing line, with the content checked.
    static std::optional<UndoRecord> readSummary(const QString &path, QString *error);
};

// A value of the server as the record keeps it: Null, text (dates and times in the server's
// own form), or the bytes of a binary column.
QVariant keptValue(const QVariant &value);

} // namespace sc
