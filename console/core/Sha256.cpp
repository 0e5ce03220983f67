/*
 * Keeps one OpenSSL SHA-256 digest context per object. The constructor allocates it and
 * initialises it through reset, the addData overloads feed it bytes, either directly or from a
 * device in 1 MiB reads, and hex finishes the digest and renders it. The context is freed by the
 * unique_ptr's Free deleter.
 */
#include "core/Sha256.h"

#include <new>
#include <openssl/evp.h>
#include <stdexcept>

namespace sc {

namespace {
constexpr qint64 kReadSize = 1 << 20;
}

void Sha256::Free::operator()(evp_md_ctx_st *context) const { EVP_MD_CTX_free(context); }

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
    if (!context_)
        throw std::bad_alloc();
    reset();
}

void Sha256::reset() {
    // Only a crippled library fails here; nothing can go on then.
    if (EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available from OpenSSL");
}

Sha256::~Sha256() = default;

void Sha256::addData(const char *data, qsizetype size) {
    EVP_DigestUpdate(context_.get(), data, size_t(size));
}

bool Sha256::addData(QIODevice &device) {
    QByteArray buffer(kReadSize, Qt::Uninitialized);
    for (;;) {
        const qint64 n = device.read(buffer.data(), buffer.size());
        if (n < 0)
            return false;
        // A read of zero bytes ends the loop and counts as success only when the device reports
        // its end, so a device with nothing available yet gives false.
        if (n == 0)
            return device.atEnd();
        addData(buffer.constData(), n);
    }
}

QString Sha256::hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context_.get(), digest, &length);
    return QString::fromLatin1(
        QByteArray::fromRawData(reinterpret_cast<const char *>(digest), length).toHex());
}

QString Sha256::hexOf(const QByteArray &data) {
    Sha256 hash;
    hash.addData(data);
    return hash.hex();
}

} // namespace sc
