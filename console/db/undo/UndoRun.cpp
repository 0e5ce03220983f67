#include "db/undo/UndoRun.h"

#include "core/Reporter.h"
#include "core/StateFile.h"
#include "core/UndoFiles.h"
#include "db/Command.h"
#include "db/DatabaseError.h"
#include "db/Mod.h"
#include "db/undo/UndoRecord.h"
#include "db/undo/UndoRowTable.h"
#include "db/undo/UndoSections.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <memory>
#include <vector>

namespace sc {

namespace {

const QString kRowColumn = QStringLiteral("`sc undo row`");
const QString kRows = QStringLiteral("`sc undo rows`");

struct Counts {
    qlonglong restored = 0;
    qlonglong already = 0;
    QStringList left; // "table key=value, ..."
};

// "t.`a` <=> <right>.`a` AND ...", TRUE for no columns; with op "=" where neither side holds
// Null (an index serves it better).
QString allEqual(const QStringList &columns, const QString &right,
                 const QString &op = QStringLiteral("<=>")) {
    QStringList parts;
    for (const QString &c : columns)
        parts.append(QStringLiteral("t.%1 %3 %2.%1").arg(quotedName(c), right, op));
    return parts.isEmpty() ? QStringLiteral("TRUE") : parts.join(QStringLiteral(" AND "));
}

// A condition that may compare with what the run wrote: it then holds the placeholders of
// those values, each in the order of UndoSection::written, uses times.
struct Condition {
    QString text;
    int uses = 0;
};

Condition either(const Condition &a, const Condition &b) {
    return {QStringLiteral("(%1) OR (%2)").arg(a.text, b.text), a.uses + b.uses};
}

// What becomes of a section's rows, as conditions on a row x of the temporary table joined to
// its row t of the table (no t: its columns are Null).
struct RowStates {
    QString match;     // t is the row of x
    QString found;     // x has a row t
    Condition restore; // the undo puts it back
    Condition already; // it is as before the run
    Condition changed; // it changed since the run: left unless forced
};

RowStates statesOf(const UndoSection &section) {
    RowStates s;
    const bool keyed = section.identity != TableShape::Identity::AllValues;
    QStringList unchanged = section.columns; // what identifies a row without a key
    for (const QString &c : section.written)
        unchanged.removeAll(c);
    // A key's columns are never Null.
    s.match =
        keyed ? allEqual(section.key, kRows, QStringLiteral("=")) : allEqual(unchanged, kRows);
    s.found = QStringLiteral("t.%1 IS NOT NULL").arg(quotedName(section.key.first()));
    const QString same = allEqual(section.columns, kRows);
    switch (section.change) {
    case UndoSection::Change::Updated: {
        // The values as placeholders, not joined from a derived table: the server converts
        // each to the column's type once, not for every row.
        QStringList written;
        for (const QString &c : section.written)
            written.append(QStringLiteral("t.%1 <=> ?").arg(quotedName(c)));
        const QString asWritten = written.join(QStringLiteral(" AND "));
        const QString before = allEqual(section.written, kRows);
        s.restore = {asWritten, 1};
        s.already = {QStringLiteral("NOT (%1) AND %2").arg(asWritten, before), 1};
        s.changed = {QStringLiteral("NOT (%1) AND NOT (%2)").arg(asWritten, before), 1};
        return s;
    }
    case UndoSection::Change::Deleted:
        // Without a key a row cannot be told from its copies: each is inserted again.
        if (!keyed) {
            s.match = QStringLiteral("FALSE");
            s.found = QStringLiteral("FALSE");
        }
        s.restore = {QStringLiteral("NOT (%1)").arg(s.found)};
        s.already = {QStringLiteral("%1 AND %2").arg(s.found, same)};
        s.changed = {QStringLiteral("%1 AND NOT (%2)").arg(s.found, same)};
        return s;
    case UndoSection::Change::Inserted:
        if (!keyed)
            s.found = same;
        s.restore = {QStringLiteral("%1 AND %2").arg(s.found, same)};
        s.already = {QStringLiteral("NOT (%1)").arg(s.found)};
        s.changed = {QStringLiteral("%1 AND NOT (%2)").arg(s.found, same)};
        return s;
    }
    return s;
}

// One section in the transaction: its rows in a temporary table, their rows of the table
// locked and counted by what becomes of them, then the statements that put them back.
class SectionUndo {
public:
    SectionUndo(Connection &cn, const UndoSection &section, const QList<const UndoRow *> &rows)
        : cn_(cn), section_(section), table_(quotedName(section.table)),
          states_(statesOf(section)) {
        checkColumns();
        fillRowTable(cn_, kRows, kRowColumn, section, rows);
    }

    void count(Counts &counts, bool force) {
        Recordset sums;
        sums.Open(statement(QStringLiteral("SELECT SUM(%1) AS restore, SUM(%2) AS already, "
                                           "SUM(%3) AS changed FROM %4 LEFT JOIN %5 t ON %6 "
                                           "FOR UPDATE")
                                .arg(states_.restore.text, states_.already.text,
                                     states_.changed.text, kRows, table_, states_.match)),
                  written(states_.restore.uses + states_.already.uses + states_.changed.uses));
        const qlonglong changed = sums.Fields(QStringLiteral("changed")).Value.toLongLong();
        counts.restored += sums.Fields(QStringLiteral("restore")).Value.toLongLong();
        counts.already += sums.Fields(QStringLiteral("already")).Value.toLongLong();
        if (force)
            counts.restored += changed;
        else if (changed > 0)
            listLeft(counts, states_.changed);
    }

    // Whether the rows are put back and counted by one statement (restoreCounted) rather than
    // counted first: an update, when it is to be done.
    bool restoresCounted(bool dryRun) const {
        return !dryRun && section_.change == UndoSection::Change::Updated;
    }

    // The update that puts the rows back also counts them: the server tells the rows it
    // matched, each of which is restored. Only when that is not all of them does a locking pass
    // tell the rows that were so already (now as before) from those left.
    void restoreCounted(Counts &counts, bool force, qsizetype rows) {
        const qlonglong matched = apply(force);
        counts.restored += matched;
        if (matched == rows)
            return;
        const QString asBefore =
            QStringLiteral("%1 AND %2").arg(states_.found, allEqual(section_.written, kRows));
        Recordset same;
        same.Open(statement(QStringLiteral("SELECT SUM(%1) FROM %2 LEFT JOIN %3 t ON %4 FOR UPDATE")
                                .arg(asBefore, kRows, table_, states_.match)),
                  {});
        counts.already += same.Fields(0).Value.toLongLong() - matched;
        listLeft(counts, {QStringLiteral("NOT (%1)").arg(asBefore)});
    }

    // Puts the rows back; the rows an update matched.
    qlonglong apply(bool force) {
        const Condition restore =
            force ? either(states_.restore, states_.changed) : states_.restore;
        switch (section_.change) {
        case UndoSection::Change::Updated: {
            QStringList set;
            for (const QString &c : section_.written)
                set.append(QStringLiteral("t.%1 = %2.%1").arg(quotedName(c), kRows));
            return execute(QStringLiteral("UPDATE %1 t JOIN %2 ON %3 SET %4 WHERE %5")
                               .arg(table_, kRows, states_.match, set.join(QStringLiteral(", ")),
                                    restore.text),
                           restore.uses);
        }
        case UndoSection::Change::Deleted:
            if (force)
                execute(QStringLiteral("DELETE t FROM %1 t JOIN %2 ON %3 WHERE %4")
                            .arg(table_, kRows, states_.match, states_.changed.text));
            execute(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 LEFT JOIN %1 t ON %5 "
                                   "WHERE %6")
                        .arg(table_, quotedNames(section_.columns),
                             quotedNames(section_.columns, kRows + QLatin1Char('.')), kRows,
                             states_.match, states_.restore.text));
            return 0;
        case UndoSection::Change::Inserted:
            execute(QStringLiteral("DELETE t FROM %1 t JOIN %2 ON %3 WHERE %4")
                        .arg(table_, kRows, states_.match, restore.text));
            return 0;
        }
        return 0;
    }

private:
    // The values the run wrote, for a statement whose conditions hold them uses times.
    QVariantList written(int uses) const {
        QVariantList values;
        for (int i = 0; i < uses; ++i)
            values += section_.writtenValues;
        return values;
    }

    Command &statement(const QString &text) {
        return *commands_.emplace_back(std::make_unique<Command>(cn_, text));
    }

    qlonglong execute(const QString &text, int uses = 0) {
        Command &command = statement(text);
        command.Execute(written(uses));
        return command.result().numRowsAffected();
    }

    // Names the rows that meet left, by their keys.
    void listLeft(Counts &counts, const Condition &left) {
        Recordset changed;
        changed.Open(statement(QStringLiteral("SELECT %1 FROM %2 LEFT JOIN %3 t ON %4 WHERE %5 "
                                              "ORDER BY %6")
                                   .arg(quotedNames(section_.key, kRows + QLatin1Char('.')), kRows,
                                        table_, states_.match, left.text, kRowColumn)),
                     written(left.uses));
        for (int n = changed.RecordCount(); n > 0; --n, changed.MoveNext()) {
            QStringList key;
            for (int c = 0; c < section_.key.size(); ++c)
                key.append(QStringLiteral("%1=%2").arg(section_.key.at(c),
                                                       changed.Fields(c).Value.toString()));
            counts.left.append(section_.table + QLatin1Char(' ') + key.join(QStringLiteral(", ")));
        }
    }

    // The record names only tables and columns that are there.
    void checkColumns() {
        const TableShape shape = TableShape::read(cn_, section_.table);
        for (const QString &column : section_.columns)
            if (!shape.columns.contains(column, Qt::CaseInsensitive))
                throw DatabaseError(QStringLiteral("the table %1 has no column %2 that the "
                                                   "record names")
                                        .arg(section_.table, column));
    }

    Connection &cn_;
    const UndoSection &section_;
    const QString table_;
    const RowStates states_;
    std::vector<std::unique_ptr<Command>> commands_;
};

QString undoneMarker(const QString &folder, const QString &id) {
    return QDir(folder).filePath(UndoFiles::undoneName(id));
}

// When the record was undone; empty when it was not.
QString undoneAt(const QString &folder, const QString &id) {
    QFile marker(undoneMarker(folder, id));
    if (!marker.open(QIODevice::ReadOnly))
        return {};
    const QString at = QJsonDocument::fromJson(marker.readAll())
                           .object()
                           .value(QLatin1String("undone"))
                           .toString();
    return at.isEmpty() ? QStringLiteral("at an unknown time") : at;
}

// The id of the record the request names.
QString chosenId(const QString &folder, const UndoRequest &request) {
    if (!request.id.isEmpty()) {
        if (const QString at = undoneAt(folder, request.id); !at.isEmpty())
            throw DatabaseError(
                QStringLiteral(
                    "the undo record %1 was undone already (%2); a record is undone once")
                    .arg(request.id, at));
        return request.id;
    }
    if (QString newest = UndoFiles::newestNotUndone(folder); !newest.isEmpty())
        return newest;
    throw DatabaseError(QStringLiteral("there is no undo record left to undo in %1").arg(folder));
}

QString outcomeText(const UndoRecord &record, const Counts &counts, const UndoRequest &request) {
    QString text =
        QStringLiteral("%1 %2 (%3 of %4): %5 rows %6")
            .arg(request.dryRun ? QStringLiteral("Undo would restore") : QStringLiteral("Undo of"),
                 record.id, record.operation, record.started.toLocalTime().toString(Qt::ISODate))
            .arg(counts.restored + counts.already)
            .arg(request.dryRun ? QStringLiteral("would be as before")
                                : QStringLiteral("restored"));
    if (counts.already > 0)
        text += QStringLiteral(" (%1 of them were so already)").arg(counts.already);
    if (!counts.left.isEmpty())
        text += QStringLiteral("; %1 rows %2 as they are because they changed since the "
                               "operation%3: %4")
                    .arg(counts.left.size())
                    .arg(request.dryRun ? QStringLiteral("would be left") : QStringLiteral("left"),
                         request.dryRun ? QStringLiteral(" (--force would restore them too)")
                                        : QString(),
                         counts.left.join(QStringLiteral("; ")));
    return text;
}

} // namespace

bool undoRecord(Mod &mod, Reporter &reporter, const UndoRequest &request) {
    const QString folder = mod.undo ? mod.undo->folder : QString();
    if (folder.isEmpty())
        throw DatabaseError(
            QStringLiteral("no backup folder is set (backup/folder): there are no undo records"));
    const QString id = chosenId(folder, request);
    QString error;
    const std::optional<UndoRecord> record =
        UndoRecord::read(QDir(folder).filePath(UndoFiles::recordName(id)), &error);
    if (!record)
        throw DatabaseError(error);
    if (!mod.ConnectServer(reporter))
        return false;
    Connection &cn = mod.cnHospital;
    if (record->database != cn.openDatabase().databaseName())
        throw DatabaseError(QStringLiteral("the undo record %1 is of the database %2, not of %3")
                                .arg(id, record->database, cn.openDatabase().databaseName()));
    // The locking count holds the gaps too: no row can take the key of a deleted row before
    // it is inserted again.
    lockingReads(cn);
    cn.BeginTrans();
    Counts counts;
    for (int s = 0; s < record->sections.size(); ++s) {
        QList<const UndoRow *> rows;
        for (const UndoRow &row : record->rows)
            if (row.section == s)
                rows.append(&row);
        if (rows.isEmpty())
            continue;
        SectionUndo section(cn, record->sections.at(s), rows);
        if (section.restoresCounted(request.dryRun)) {
            section.restoreCounted(counts, request.force, rows.size());
            continue;
        }
        section.count(counts, request.force);
        if (!request.dryRun)
            section.apply(request.force);
    }
    if (request.dryRun) {
        cn.RollbackTrans();
    } else {
        cn.CommitTrans();
        const QByteArray marker =
            QJsonDocument(QJsonObject{{QStringLiteral("undone"),
                                       QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
                                      {QStringLiteral("restored"), counts.restored},
                                      {QStringLiteral("left"), int(counts.left.size())},
                                      {QStringLiteral("forced"), request.force}})
                .toJson(QJsonDocument::Compact) +
            '\n';
        if (!StateFile::replace(undoneMarker(folder, id), marker, mode_t(mod.undo->fileMode),
                                &error))
            reporter.notice(
                QStringLiteral("The undo is done, but it cannot be marked as done: %1").arg(error));
    }
    cn.Close();
    reporter.message(outcomeText(*record, counts, request));
    return true;
}

QString listUndoRecords(const QString &folder) {
    QString text;
    for (const QString &id : UndoFiles::idsIn(folder)) {
        QString error;
        const auto record =
            UndoRecord::readSummary(QDir(folder).filePath(UndoFiles::recordName(id)), &error);
        if (!record) {
            text += QStringLiteral("%1  cannot be undone: %2\n").arg(id, error);
            continue;
        }
        const QString at = undoneAt(folder, id);
        text +=
            QStringLiteral("%1  %2  %3  %4 rows  %5%6\n")
                .arg(id, record->operation, record->started.toLocalTime().toString(Qt::ISODate))
                .arg(record->rowCount)
                .arg(at.isEmpty() ? QStringLiteral("not undone") : QStringLiteral("undone ") + at,
                     record->interrupted ? QStringLiteral("  (its run was killed: the last rows "
                                                          "may not have been changed)")
                                         : QString());
    }
    return text.isEmpty() ? QStringLiteral("no undo records in %1\n").arg(folder) : text;
}

} // namespace sc
