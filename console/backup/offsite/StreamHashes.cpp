#include "backup/offsite/StreamHashes.h"

#include <openssl/evp.h>

namespace sc {

struct StreamHashes::Digest {
    explicit Digest(const EVP_MD *type) : context(EVP_MD_CTX_new()) {
        EVP_DigestInit_ex(context, type, nullptr);
    }
    ~Digest() { EVP_MD_CTX_free(context); }
    // The digest ends the context: it is taken once and kept.
    QString hex() {
        if (result.isEmpty()) {
            unsigned char digest[EVP_MAX_MD_SIZE];
            unsigned int length = 0;
            EVP_DigestFinal_ex(context, digest, &length);
            result = QString::fromLatin1(
                QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
        }
        return result;
    }
    EVP_MD_CTX *context;
    QString result;
};

StreamHashes::StreamHashes(bool withMd5)
    : sha256_(std::make_unique<Digest>(EVP_sha256())),
      md5_(withMd5 ? std::make_unique<Digest>(EVP_md5()) : nullptr) {}

StreamHashes::~StreamHashes() = default;

void StreamHashes::add(const QByteArray &piece) {
    EVP_DigestUpdate(sha256_->context, piece.constData(), size_t(piece.size()));
    if (md5_)
        EVP_DigestUpdate(md5_->context, piece.constData(), size_t(piece.size()));
    size_ += piece.size();
}

QString StreamHashes::sha256() { return sha256_->hex(); }

QString StreamHashes::md5() { return md5_ ? md5_->hex() : QString(); }

} // namespace sc
