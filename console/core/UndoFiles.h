#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace sc {

// Where the undo records of the stock reset, the clean-up and the lab restore live, and how
// they are named: one file "<id>.undo" per run in <backup folder>/undo, the id being the run's
// start (UTC, to the millisecond) and its operation
// ("20261213-141500.250-stock-reset"). A record that has been undone
// gets a marker beside it, "<id>.undone". What a record holds is the database layer's concern
// (db/undo); this is what prune, status and the metrics need of the folder.
namespace UndoFiles {

QString folderOf(const QString &backupFolder);
QString recordName(const QString &id);
QString undoneName(const QString &id);
// The hidden part file a record is written to, ".<id>.undo.part", and the id such a name
// holds (empty when name is not that of a part file).
QString partName(const QString &id);
QString idOfPart(const QString &name);

// The id of a run of operation that starts at start.
QString idFor(const QDateTime &start, const QString &operation);
// The start of the run an id names (UTC); invalid when id is not a record's id.
QDateTime startOf(const QString &id);

// The operation an id names ("stock-reset").
QString operationOf(const QString &id);

// The newest record in folder not yet undone; empty when there is none.
QString newestNotUndone(const QString &folder);

// The ids of the records in folder, oldest first; hidden part files are not records.
QStringList idsIn(const QString &folder);

// How many records folder holds, and how many of them have not been undone.
struct Count {
    int records = 0;
    int notUndone = 0;
};
Count countIn(const QString &folder);

// The records that are older than keepDays days at now, oldest first.
QStringList expired(const QString &folder, int keepDays, const QDateTime &now);

// Removes the record id and its marker; false with the reason in error.
bool remove(const QString &folder, const QString &id, QString *error);

} // namespace UndoFiles

} // namespace sc
