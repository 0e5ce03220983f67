/*
 * Builds the owner of journal records from the settings: the database as server and name, plus the
 * absolute backup folder. It stamps records with that owner and filters a journal down to one
 * owner's records. recordsOf first looks for any record naming another owner. Only when there is
 * none are unnamed records let in, and then only those naming no file or a file directly in the
 * owner's folder.
 */
#include "core/RunOwner.h"

#include "core/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace sc {

namespace {

bool namesNobody(const RunRecord &record) { return record.database.isEmpty(); }

// A record without owner may be the owner's unless it names a file outside the owner's folder.
bool mayBeOf(const RunRecord &record, const RunOwner &owner) {
    // The file's own folder must equal the owner's folder exactly, so a file in a subfolder does
    // not count, and an owner without a folder matches only records that name no file.
    return record.file.isEmpty() ||
           QDir::cleanPath(QFileInfo(record.file).absolutePath()) == owner.folder;
}

} // namespace

QString RunOwner::serverOf(const Settings &settings) {
    const Settings::Database &db = settings.database;
    return db.socket.isEmpty() ? QStringLiteral("%1:%2").arg(db.host).arg(db.port) : db.socket;
}

RunOwner RunOwner::of(const Settings &settings) {
    RunOwner owner;
    owner.database = QStringLiteral("%1/%2").arg(serverOf(settings), settings.database.name);
    if (!settings.backupFolder.isEmpty())
        owner.folder = QDir::cleanPath(QDir(settings.backupFolder).absolutePath());
    return owner;
}

void RunOwner::stamp(RunRecord &record) const {
    record.database = database;
    record.folder = folder;
}

bool RunOwner::owns(const RunRecord &record) const {
    return record.database == database && record.folder == folder;
}

QList<RunRecord> recordsOf(const QList<RunRecord> &records, const RunOwner &owner) {
    // An empty owner returns every record unfiltered.
    if (owner.isEmpty())
        return records;
    const bool othersWrote = std::any_of(records.cbegin(), records.cend(), [&](const RunRecord &r) {
        return !namesNobody(r) && !owner.owns(r);
    });
    QList<RunRecord> own;
    for (const RunRecord &r : records)
        if (owner.owns(r) || (namesNobody(r) && !othersWrote && mayBeOf(r, owner)))
            own.append(r);
    return own;
}

} // namespace sc
