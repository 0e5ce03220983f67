#include "backup/offsite/StreamHashes.h"

namespace sc {

void StreamHashes::add(const QByteArray &piece) {
    sha256_.addData(piece);
    md5_.addData(piece);
    sha1_.addData(piece);
    size_ += piece.size();
}

QString StreamHashes::sha256() const {
    return QString::fromLatin1(sha256_.resultView().toByteArray().toHex());
}
QString StreamHashes::md5() const {
    return QString::fromLatin1(md5_.resultView().toByteArray().toHex());
}
QString StreamHashes::sha1() const {
    return QString::fromLatin1(sha1_.resultView().toByteArray().toHex());
}

} // namespace sc
