#pragma once

#include "core/Digest.h"

#include <QByteArrayView>
#include <QString>
#include <memory>

namespace sc {

// The SHA-256 of a stream and, when asked, its MD5 (the hash most remotes keep) and its size,
// taken as the stream passes.
class StreamHashes {
public:
    explicit StreamHashes(bool withMd5 = true);
    ~StreamHashes();
    StreamHashes(const StreamHashes &) = delete;
    StreamHashes &operator=(const StreamHashes &) = delete;

    void add(QByteArrayView piece);
    qint64 size() const { return size_; }
    // Lowercase hex, after the last piece.
    QString sha256();
    QString md5(); // empty without withMd5

private:
    Digest sha256_;
    std::unique_ptr<Digest> md5_;
    QString sha256Hex_;
    QString md5Hex_;
    qint64 size_ = 0;
};

} // namespace sc
