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
// identity, each file checked against its record: from there "--run restore" loads it.
QString fetchOffsite(const Settings &settings, const QString &backup, const QString &identity,
                     const QString &folder, QStringList *said);

} // namespace sc
