#pragma once

#include <QString>
#include <QStringList>

namespace sc {

struct Settings;

// The weekly check of the remote, from a worker thread: every recorded object against its
// record (size, then the hashes the remote keeps, a download when it keeps none), and, with
// identity (the private key), one recorded file picked at random downloaded, decrypted and its
// plain SHA-256 checked. A line per problem in said; what went wrong (the problems counted);
// empty when everything matched.
QString verifyOffsite(const Settings &settings, const QString &identity, QStringList *said);

// Downloads backup (its accounts file and manifest too, and the archive files from its
// binary-log position on, into "binlog/") from the remote into folder, decrypted with
// identity, each file checked against its record, then writes the index of the fetched
// archive files, described from their content (a file that is not a whole binary log fails
// the fetch; an index already there is not written over): from there "--run restore" loads
// the backup, and with folder as backup/folder "--run restore --at" restores to a moment.
QString fetchOffsite(const Settings &settings, const QString &backup, const QString &identity,
                     const QString &folder, QStringList *said);

} // namespace sc
