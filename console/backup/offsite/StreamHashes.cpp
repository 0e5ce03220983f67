#include "backup/offsite/StreamHashes.h"

namespace sc {

void StreamHashes::add(QByteArrayView piece) {
    sha256_.addData(piece.data(), piece.size());
    size_ += piece.size();
}

// A digest ends its hash: it is taken once and kept.
QString StreamHashes::sha256() {
    if (sha256Hex_.isEmpty())
        sha256Hex_ = sha256_.hex();
    return sha256Hex_;
}

} // namespace sc
