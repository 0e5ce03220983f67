#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

namespace sc {

// The SHA-256 of a stream and, when asked, its MD5 (the hash most remotes keep) and its size,
// taken as the stream passes. Through OpenSSL: with the processor's SHA instructions it keeps
// up with a fast disk, where hashing would otherwise be the slowest part of a copy.
class StreamHashes {
public:
    explicit StreamHashes(bool withMd5 = true);
    ~StreamHashes();
    StreamHashes(const StreamHashes &) = delete;
    StreamHashes &operator=(const StreamHashes &) = delete;

    void add(const QByteArray &piece);
    qint64 size() const { return size_; }
    // Lowercase hex, after the last piece.
    QString sha256();
    QString md5(); // empty without withMd5

private:
    struct Digest;
    std::unique_ptr<Digest> sha256_;
    std::unique_ptr<Digest> md5_;
    qint64 size_ = 0;
};

} // namespace sc
