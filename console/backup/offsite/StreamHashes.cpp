#include "backup/offsite/StreamHashes.h"

namespace sc {

StreamHashes::StreamHashes(bool withMd5)
    : md5_(withMd5 ? std::make_unique<Digest>(Digest::Kind::Md5) : nullptr) {}

StreamHashes::~StreamHashes() = default;

void StreamHashes::add(QByteArrayView piece) {
    sha256_.addData(piece.data(), piece.size());
    if (md5_)
        md5_->addData(piece.data(), piece.size());
    size_ += piece.size();
}

// A digest ends its hash: each is taken once and kept.
QString StreamHashes::sha256() {
    if (sha256Hex_.isEmpty())
        sha256Hex_ = sha256_.hex();
    return sha256Hex_;
}

QString StreamHashes::md5() {
    if (md5_ && md5Hex_.isEmpty())
        md5Hex_ = md5_->hex();
    return md5Hex_;
}

} // namespace sc
