#pragma once

#include <QCryptographicHash>
#include <QString>

namespace sc {

// The hashes of a stream that a remote may keep for an object (SHA-256, MD5, SHA-1) and its
// size, taken as the stream passes.
class StreamHashes {
public:
    void add(const QByteArray &piece);
    qint64 size() const { return size_; }
    QString sha256() const;
    QString md5() const;
    QString sha1() const;

private:
    QCryptographicHash sha256_{QCryptographicHash::Sha256};
    QCryptographicHash md5_{QCryptographicHash::Md5};
    QCryptographicHash sha1_{QCryptographicHash::Sha1};
    qint64 size_ = 0;
};

} // namespace sc
