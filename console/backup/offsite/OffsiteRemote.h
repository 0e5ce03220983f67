#pragma once

#include "backup/offsite/OffsiteRecord.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <atomic>
#include <optional>

namespace sc {

struct Settings;

// The remote as rclone reaches it, from a worker thread (each call waits for rclone).
namespace OffsiteRemote {

// offsite/remote joined with a path below it.
QString url(const Settings &settings, const QString &path);
// The hidden name an object or record has while it is uploaded and checked.
QString partOf(const QString &path);

// Why the off-site copies cannot run with these settings (not set, wrong values, no
// recipients file or one without an age public key); empty when they can.
QString startProblem(const Settings &settings);

// Every record on the remote; nothing, with the reason in error, when the remote cannot be
// read. A record that is not one the console wrote is a problem, and its file not copied.
std::optional<QList<OffsiteRecord>> records(const Settings &settings,
                                            const QDeadlineTimer &deadline, QStringList *problems,
                                            QString *error);

// What the stream sent to an object had.
struct Sent {
    qint64 size = 0;
    QString sha256;
    QString md5; // empty when not known
};

// What is wrong with the object at path against what was sent: its size, then its SHA-256 or
// MD5 as the remote keeps them and the stream's is known (else a download); empty when it
// matches.
// listed is the object as listing() gives it; empty: asked for here.
QString checkObject(const Settings &settings, const QString &path, const Sent &sent,
                    const QDeadlineTimer &deadline, QJsonObject listed = {});

// Every object below the remote with its size (and, when asked, its hashes: each costs the
// remote a read of every object), by path; nothing, with the reason in error, when the remote
// cannot be read.
std::optional<QHash<QString, QJsonObject>> listing(const Settings &settings, bool withHashes,
                                                   const QDeadlineTimer &deadline, QString *error);

// Removes the objects at paths (missing ones are no error).
QString remove(const Settings &settings, const QStringList &paths, const QDeadlineTimer &deadline);

} // namespace OffsiteRemote

} // namespace sc
