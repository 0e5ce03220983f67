/*
 * Names, parses and lists the undo records in a backup folder's undo subfolder by their ids: a UTC
 * start stamp to the millisecond, then a dash and the operation. idFor builds an id, and startOf
 * and operationOf take one apart. idsIn, newestNotUndone, countIn and expired all list the folder
 * through idsIn, which keeps only names whose stamp parses, and then check for the ".undone"
 * marker beside each record. remove deletes a record before its marker.
 */
#include "core/UndoFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>

namespace sc::UndoFiles {

namespace {

const QString kStampFormat = QStringLiteral("yyyyMMdd-HHmmss.zzz");
// The stamp's width: 8 date digits, a dash, 6 time digits, a dot and 3 millisecond digits make 19,
// so the character at index 19 must be the dash before the operation.
constexpr int kStampLength = 19;
const QString kRecordSuffix = QStringLiteral(".undo");
const QString kUndoneSuffix = QStringLiteral(".undone");
const QString kPartSuffix = QStringLiteral(".part");

} // namespace

QString folderOf(const QString &backupFolder) {
    return QDir(backupFolder).filePath(QStringLiteral("undo"));
}

QString recordName(const QString &id) { return id + kRecordSuffix; }

QString undoneName(const QString &id) { return id + kUndoneSuffix; }

QString partName(const QString &id) { return QLatin1Char('.') + recordName(id) + kPartSuffix; }

QString idOfPart(const QString &name) {
    const QString tail = kRecordSuffix + kPartSuffix;
    if (!name.startsWith(QLatin1Char('.')) || !name.endsWith(tail))
        return {};
    // For ".20261213-141500.250-stock-reset.undo.part" this drops the leading dot and the 10
    // characters of ".undo.part", leaving an id that must still parse as one.
    const QString id = name.mid(1, name.size() - 1 - tail.size());
    return startOf(id).isValid() ? id : QString();
}

QString idFor(const QDateTime &start, const QString &operation) {
    return start.toUTC().toString(kStampFormat) + QLatin1Char('-') + operation;
}

QDateTime startOf(const QString &id) {
    if (id.size() <= kStampLength || id.at(kStampLength) != QLatin1Char('-'))
        return {};
    // The stamp is read as a plain time and then declared UTC, matching idFor's toUTC, so an id
    // gives back the instant it was made from, whatever the local zone.
    QDateTime start = QDateTime::fromString(id.left(kStampLength), kStampFormat);
    start.setTimeZone(QTimeZone::utc());
    return start;
}

QString operationOf(const QString &id) {
    static const QRegularExpression suffix(QStringLiteral("-[0-9]+$"));
    // Skips the stamp and its dash, then drops a trailing dash-and-digits, so
    // "20261213-141500.250-stock-reset-2" gives "stock-reset".
    return startOf(id).isValid() ? id.mid(kStampLength + 1).remove(suffix) : QString();
}

QString newestNotUndone(const QString &folder) {
    const QStringList ids = idsIn(folder);
    // idsIn is oldest first, so walking it backwards returns the newest id that has no ".undone"
    // marker beside it.
    for (auto id = ids.crbegin(); id != ids.crend(); ++id)
        if (!QFileInfo::exists(QDir(folder).filePath(undoneName(*id))))
            return *id;
    return {};
}

QStringList idsIn(const QString &folder) {
    QStringList ids;
    const QStringList names =
        QDir(folder).entryList({QLatin1Char('*') + kRecordSuffix}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        const QString id = name.chopped(kRecordSuffix.size());
        // Names ending in ".undo" without a parsable stamp are not records and are left out; part
        // files end in ".part" and never match the filter.
        if (startOf(id).isValid())
            ids.append(id);
    }
    // Same millisecond: the suffix the writer adds ("-2") sorts after the first.
    std::stable_sort(ids.begin(), ids.end(),
                     [](const QString &a, const QString &b) { return startOf(a) < startOf(b); });
    return ids;
}

Count countIn(const QString &folder) {
    Count count;
    const QDir dir(folder);
    for (const QString &id : idsIn(folder)) {
        ++count.records;
        if (!QFileInfo::exists(dir.filePath(undoneName(id))))
            ++count.notUndone;
    }
    return count;
}

QStringList expired(const QString &folder, int keepDays, const QDateTime &now) {
    QStringList old;
    // With keepDays 30, a record that started more than 30 days before now, even by a millisecond,
    // is expired, and one that started exactly 30 days before is kept.
    const QDateTime limit = now.toUTC().addDays(-keepDays);
    for (const QString &id : idsIn(folder))
        if (startOf(id) < limit)
            old.append(id);
    return old;
}

// error must point to a string; the record has to exist, since removing a missing file fails and
// returns false before the marker is touched.
bool remove(const QString &folder, const QString &id, QString *error) {
    const QDir dir(folder);
    QFile record(dir.filePath(recordName(id)));
    QFile undone(dir.filePath(undoneName(id)));
    // The record first: a marker left alone undoes nothing, a record without its marker could
    // be undone again.
    if (!record.remove()) {
        *error =
            QStringLiteral("cannot remove the undo record %1: %2").arg(id, record.errorString());
        return false;
    }
    // A missing marker is not a failure, since a record that was never undone has none.
    if (undone.exists() && !undone.remove()) {
        *error =
            QStringLiteral("cannot remove %1: %2").arg(undone.fileName(), undone.errorString());
        return false;
    }
    return true;
}

} // namespace sc::UndoFiles
