#pragma once

#include "core/Digest.h"

#include <QByteArrayView>
#include <QString>

namespace sc {

// The SHA-256 of a stream and its size, taken as the stream passes.
class StreamHashes {
public:
    void add(QByteArrayView piece);
    qint64 size() const { return size_; }
    // Lowercase hex, after the last piece.
    QString sha256();

private:
    Digest sha256_;
    QString sha256Hex_;
    qint64 size_ = 0;
};

} // namespace sc
