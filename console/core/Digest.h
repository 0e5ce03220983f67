#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <memory>

struct evp_md_ctx_st;

namespace sc {

// A SHA-256 of a stream through OpenSSL, which uses the processor's SHA instructions: a
// backup's SHA-256 is computed while the dump is written and read again by every check, and
// Qt's own implementation is about ten times slower, long enough to slow the whole backup.
class Digest {
public:
    Digest();
    ~Digest();
    Digest(const Digest &) = delete;
    Digest &operator=(const Digest &) = delete;

    void addData(const char *data, qsizetype size);
    void addData(const QByteArray &data) { addData(data.constData(), data.size()); }
    // Everything the device gives until its end; false after a read error.
    bool addData(QIODevice &device);
    // The lowercase hex digits of what was added; ends the hash.
    QString hex();
    // Starts again, as if nothing had been added.
    void reset();

    static QString sha256Of(const QByteArray &data);
    // The SHA-256 of the file at path; empty, with the reason in error, when it cannot be read.
    static QString sha256OfFile(const QString &path, QString *error);

private:
    struct Free {
        void operator()(evp_md_ctx_st *context) const;
    };
    std::unique_ptr<evp_md_ctx_st, Free> context_;
};

} // namespace sc
