#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace sc {

// What the remote keeps beside each copied file, as "<remote path>.offsite.json" (one line of
// JSON): enough to check the stored object without the private key, and the plain file after
// decrypting it. Written after the object was checked and published: an object without its
// record is not a finished copy.
struct OffsiteRecord {
    static constexpr int kFormat = 1;

    QString path;       // the copied file's remote path, without the encryption suffix
    QString encryption; // "age" or "none"
    qint64 plainSize = 0;
    QString plainSha256;
    qint64 storedSize = 0; // of the object on the remote
    QString storedSha256;
    // The hash most remotes keep, so that a check needs no download: rclone's of the stream,
    // confirmed by the remote's at the upload. Empty when the remote gave none then.
    QString storedMd5;
    QDateTime copied;
    // The backup's start, from its manifest, for the remote's retention; invalid for the other
    // files.
    QDateTime backupTime;

    // The object's remote path: path with ".age" when encrypted.
    QString objectPath() const;
    QByteArray toJsonLine() const;
    static QString recordPathOf(const QString &path);
};

// The records of a text of concatenated record lines (what "rclone cat" gives for several
// record files); each line that is not a record is a problem in problems, naming it.
QList<OffsiteRecord> readOffsiteRecords(const QByteArray &text, QStringList *problems);

} // namespace sc
