#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <memory>

struct evp_md_ctx_st;

namespace sc {

// SHA-256 of a stream through OpenSSL, which uses the processor's SHA instructions: a backup's
// hash is computed while the dump is written and read again by every check, and Qt's own
// implementation is about ten times slower, long enough to slow the whole backup.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void addData(const char *data, qsizetype size);
    void addData(const QByteArray &data) { addData(data.constData(), data.size()); }
    // Everything the device gives until its end; false after a read error.
    bool addData(QIODevice &device);
    // The 64 lowercase hex digits of what was added; ends the hash.
    QString hex();
    // Starts again, as if nothing had been added.
    void reset();

    static QString hexOf(const QByteArray &data);

private:
    struct Free {
        void operator()(evp_md_ctx_st *context) const;
    };
    std::unique_ptr<evp_md_ctx_st, Free> context_;
};

} // namespace sc
