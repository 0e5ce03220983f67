/*
 * Wraps an OpenSSL digest context set to SHA-256. The constructor creates and starts the context,
 * addData feeds it from memory or from a device in 1 MiB reads, and hex finishes it. The static
 * helpers hash a byte array or a whole file in one call.
 */
#include "core/Digest.h"

#include <QFile>
#include <new>
#include <openssl/evp.h>
#include <stdexcept>

namespace sc {

namespace {
constexpr qint64 kReadSize = 1 << 20;
}

void Digest::Free::operator()(evp_md_ctx_st *context) const { EVP_MD_CTX_free(context); }

// OpenSSL returns a null context when it cannot allocate one, and this is thrown as std::bad_alloc
// at once.
Digest::Digest() : context_(EVP_MD_CTX_new()) {
    if (!context_)
        throw std::bad_alloc();
    reset();
}

Digest::~Digest() = default;

void Digest::reset() {
    // Only a crippled library fails here; nothing can go on then.
    if (EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("OpenSSL has no SHA-256");
}

void Digest::addData(const char *data, qsizetype size) {
    EVP_DigestUpdate(context_.get(), data, size_t(size));
}

bool Digest::addData(QIODevice &device) {
    QByteArray buffer(kReadSize, Qt::Uninitialized);
    for (;;) {
        const qint64 n = device.read(buffer.data(), buffer.size());
        if (n < 0)
            return false;
        // A read of zero bytes ends the loop. It counts as success only when the device is at its
        // end, so a device with nothing ready yet gives false.
        if (n == 0)
            return device.atEnd();
        addData(buffer.constData(), n);
    }
}

QString Digest::hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context_.get(), digest, &length);
    return QString::fromLatin1(
        QByteArray::fromRawData(reinterpret_cast<const char *>(digest), length).toHex());
}

QString Digest::sha256Of(const QByteArray &data) {
    Digest digest;
    digest.addData(data);
    return digest.hex();
}

QString Digest::sha256OfFile(const QString &path, QString *error) {
    QFile file(path);
    Digest digest;
    if (!file.open(QIODevice::ReadOnly) || !digest.addData(file)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return {};
    }
    return digest.hex();
}

} // namespace sc
