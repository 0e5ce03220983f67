#include "db/undo/UndoRun.h"

#include "core/Reporter.h"
#include "core/StateFile.h"
#include "core/UndoFiles.h"
#include "db/Command.h"
#include "db/DatabaseError.h"
#include "db/Mod.h"
#include "db/undo/UndoRecord.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

namespace sc {

namespace {

const QString kRowColumn = QStringLiteral("`sc undo row`");
const QString kStateColumn = QStringLiteral("`sc undo state`");
const QString kRows = QStringLiteral("`sc undo rows`");

// What became of each row of a section since the run, as the undo finds it.
const QString kAsWritten = QStringLiteral("written"); // as the run left it: restore
const QString kAsBefore = QStringLiteral("before");   // as before the run: nothing to do
const QString kChanged = QStringLiteral("changed");   // changed since: left unless forced
const QString kMissing = QStringLiteral("missing");   // a deleted row not there: insert it

struct Counts {
    int restored = 0;
    int already = 0;
    QStringList left; // "table key=value, ..."
};

QString join(const QStringList &parts, const QString &separator, const QString &empty) {
    return parts.isEmpty() ? empty : parts.join(separator);
}

// The columns that identify a section's row in its table: the key, or for a table without one
// the values the run did not change.
QStringList matchColumns(const UndoSection &section) {
    if (section.identity != TableShape::Identity::AllValues)
        return section.key;
    QStringList columns = section.columns;
    for (const QString &written : section.written)
        columns.removeAll(written);
    return columns;
}

QString allEqual(const QStringList &columns, const QString &right) {
    QStringList parts;
    for (const QString &c : columns)
        parts.append(QStringLiteral("t.%1 <=> %2.%1").arg(quotedName(c), right));
    return join(parts, QStringLiteral(" AND "), QStringLiteral("TRUE"));
}

// One section in the transaction: its rows in a temporary table, each row's state, then the
// statements that put them back.
class SectionUndo {
public:
    SectionUndo(Connection &cn, const UndoSection &section, const QList<const UndoRow *> &rows)
        : cn_(cn), section_(section), table_(quotedName(section.table)) {
        checkColumns();
        cn_.Execute(QStringLiteral("DROP TEMPORARY TABLE IF EXISTS %1").arg(kRows));
        cn_.Execute(QStringLiteral("CREATE TEMPORARY TABLE %1 (%2 INT NOT NULL DEFAULT 0, %3 "
                                   "VARCHAR(8) NULL) SELECT %4 FROM %5 LIMIT 0")
                        .arg(kRows, kRowColumn, kStateColumn, quotedList(section.columns), table_));
        fill(rows);
        classify();
    }

    void count(Counts &counts, bool force) {
        Recordset states;
        states.Open(QStringLiteral("SELECT %1 AS state, COUNT(*) AS n FROM %2 GROUP BY %1")
                        .arg(kStateColumn, kRows),
                    cn_);
        for (int n = states.RecordCount(); n > 0; --n, states.MoveNext()) {
            const QString state = states.Fields(QStringLiteral("state")).Value.toString();
            const int rows = states.Fields(QStringLiteral("n")).Value.toInt();
            if (state == kAsBefore)
                counts.already += rows;
            else if (state != kChanged || force)
                counts.restored += rows;
        }
        Recordset changed;
        changed.Open(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = '%4' ORDER BY %5")
                         .arg(quotedList(section_.key), kRows, kStateColumn, kChanged, kRowColumn),
                     cn_);
        for (int n = changed.RecordCount(); n > 0; --n, changed.MoveNext()) {
            QStringList key;
            for (int c = 0; c < section_.key.size(); ++c)
                key.append(QStringLiteral("%1=%2").arg(section_.key.at(c),
                                                       changed.Fields(c).Value.toString()));
            counts.left.append(section_.table + QLatin1Char(' ') + key.join(QStringLiteral(", ")));
        }
    }

    void apply(bool force) {
        const QString states = force ? QStringLiteral("'%1', '%2'").arg(kAsWritten, kChanged)
                                     : QStringLiteral("'%1'").arg(kAsWritten);
        const QString on = allEqual(matchColumns(section_), kRows);
        switch (section_.change) {
        case UndoSection::Change::Updated: {
            QStringList set;
            for (const QString &c : section_.written)
                set.append(QStringLiteral("t.%1 = %2.%1").arg(quotedName(c), kRows));
            execute(
                QStringLiteral("UPDATE %1 t JOIN %2 ON %3 SET %4 WHERE %2.%5 IN (%6)")
                    .arg(table_, kRows, on, set.join(QStringLiteral(", ")), kStateColumn, states));
            return;
        }
        case UndoSection::Change::Deleted:
            if (force)
                execute(QStringLiteral("DELETE t FROM %1 t JOIN %2 ON %3 WHERE %2.%4 = '%5'")
                            .arg(table_, kRows, on, kStateColumn, kChanged));
            execute(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 WHERE %4 IN (%5)")
                        .arg(table_, quotedList(section_.columns), kRows, kStateColumn,
                             force ? QStringLiteral("'%1', '%2'").arg(kMissing, kChanged)
                                   : QStringLiteral("'%1'").arg(kMissing)));
            return;
        case UndoSection::Change::Inserted:
            execute(QStringLiteral("DELETE t FROM %1 t JOIN %2 ON %3 WHERE %2.%4 IN (%5)")
                        .arg(table_, kRows, on, kStateColumn, states));
            return;
        }
    }

private:
    static QString quotedList(const QStringList &names) {
        QStringList quoted;
        for (const QString &name : names)
            quoted.append(quotedName(name));
        return quoted.join(QStringLiteral(", "));
    }

    void execute(const QString &statement) { Command(cn_, statement).Execute(written_); }

    // The record names only tables and columns that are there.
    void checkColumns() {
        const TableShape shape = TableShape::read(cn_, section_.table);
        for (const QString &column : section_.columns)
            if (!shape.columns.contains(column, Qt::CaseInsensitive))
                throw DatabaseError(QStringLiteral("the table %1 has no column %2 that the "
                                                   "record names")
                                        .arg(section_.table, column));
    }

    void fill(const QList<const UndoRow *> &rows) {
        const int perRow = int(section_.columns.size()) + 1;
        const int chunk = std::max(1, std::min(500, 30000 / perRow));
        const QString one = QStringLiteral("(%1)").arg(
            QStringList(perRow, QStringLiteral("?")).join(QLatin1Char(',')));
        for (qsizetype start = 0; start < rows.size(); start += chunk) {
            const qsizetype n = std::min<qsizetype>(chunk, rows.size() - start);
            QVariantList values;
            for (qsizetype i = start; i < start + n; ++i) {
                values.append(int(i));
                values.append(rows.at(i)->values);
            }
            Command(cn_, QStringLiteral("INSERT INTO %1 (%2, %3) VALUES %4")
                             .arg(kRows, kRowColumn, quotedList(section_.columns),
                                  QStringList(n, one).join(QLatin1Char(','))))
                .Execute(values);
        }
    }

    // Each row's state, its table's rows locked first.
    void classify() {
        const QString on = allEqual(matchColumns(section_), kRows);
        cn_.Execute(QStringLiteral("SELECT COUNT(*) FROM %1 JOIN %2 t ON %3 FOR UPDATE")
                        .arg(kRows, table_, on));
        QStringList written;
        for (const QString &c : section_.written) {
            written.append(QStringLiteral("t.%1 <=> ?").arg(quotedName(c)));
            written_.append(section_.writtenValues.at(section_.written.indexOf(c)));
        }
        const QString found =
            QStringLiteral("t.%1 IS NOT NULL").arg(quotedName(section_.key.first()));
        QString state;
        switch (section_.change) {
        case UndoSection::Change::Updated:
            state = QStringLiteral("CASE WHEN %1 THEN '%2' WHEN %3 THEN '%4' ELSE '%5' END")
                        .arg(written.join(QStringLiteral(" AND ")), kAsWritten,
                             allEqual(section_.written, kRows), kAsBefore, kChanged);
            break;
        case UndoSection::Change::Deleted:
            state = section_.identity == TableShape::Identity::AllValues
                        ? QStringLiteral("'%1'").arg(kMissing)
                        : QStringLiteral("CASE WHEN NOT (%1) THEN '%2' WHEN %3 THEN '%4' ELSE "
                                         "'%5' END")
                              .arg(found, kMissing, allEqual(section_.columns, kRows), kAsBefore,
                                   kChanged);
            break;
        case UndoSection::Change::Inserted:
            state =
                QStringLiteral("CASE WHEN NOT (%1) THEN '%2' WHEN %3 THEN '%4' ELSE '%5' END")
                    .arg(found, kAsBefore, allEqual(section_.columns, kRows), kAsWritten, kChanged);
            break;
        }
        Command(cn_, QStringLiteral("UPDATE %1 LEFT JOIN %2 t ON %3 SET %1.%4 = %5")
                         .arg(kRows, table_, on, kStateColumn, state))
            .Execute(written_);
        // The statements of apply() take the written values in the same order only when
        // they compare them; none does.
        written_.clear();
    }

    Connection &cn_;
    const UndoSection &section_;
    const QString table_;
    QVariantList written_;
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
            QStringLiteral("%1  %2  %3  %4 rows  %5\n")
                .arg(id, record->operation, record->started.toLocalTime().toString(Qt::ISODate))
                .arg(record->rowCount)
                .arg(at.isEmpty() ? QStringLiteral("not undone") : QStringLiteral("undone ") + at);
    }
    return text.isEmpty() ? QStringLiteral("no undo records in %1\n").arg(folder) : text;
}

} // namespace sc
