#include "backup/folder/Compressor.h"

#include <zlib.h>
#include <zstd.h>

namespace sc {

namespace {

constexpr qsizetype kOutStep = 64 * 1024;

class Plain : public Compressor {
public:
    bool add(const QByteArray &data, QByteArray *out, QString *) override {
        out->append(data);
        return true;
    }
    bool finish(QByteArray *, QString *) override { return true; }
};

class Gzip : public Compressor {
public:
    Gzip() {
        // 15 window bits + 16: a gzip header and trailer around the deflate stream.
        ok_ = deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8,
                           Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Gzip() override { deflateEnd(&stream_); }

    bool add(const QByteArray &data, QByteArray *out, QString *error) override {
        return run(data, Z_NO_FLUSH, out, error);
    }
    bool finish(QByteArray *out, QString *error) override { return run({}, Z_FINISH, out, error); }

private:
    bool run(const QByteArray &data, int flush, QByteArray *out, QString *error) {
        if (!ok_) {
            *error = QStringLiteral("gzip: cannot start the compressor");
            return false;
        }
        stream_.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
        stream_.avail_in = uInt(data.size());
        int status = Z_OK;
        do {
            const qsizetype before = out->size();
            out->resize(before + kOutStep);
            stream_.next_out = reinterpret_cast<Bytef *>(out->data() + before);
            stream_.avail_out = uInt(kOutStep);
            status = deflate(&stream_, flush);
            out->resize(before + kOutStep - stream_.avail_out);
            if (status == Z_STREAM_ERROR) {
                *error = QStringLiteral("gzip: the compressor failed");
                return false;
            }
        } while (stream_.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
        return true;
    }

    z_stream stream_ = {};
    bool ok_ = false;
};

// zstd's fastest regular level: the default (3) took two and a half times as long on a dump of
// sales rows, longer than the dump tool took to write it, and its file was no smaller.
constexpr int kZstdLevel = 1;

// Compression runs on a thread of zstd's own: the console's thread only hands the dump over
// and writes what comes out, and the dump tool is never waiting for the compressor. Without
// zstd's threads (a library built without them) it compresses on the console's thread.
constexpr int kZstdWorkers = 1;

class Zstd : public Compressor {
public:
    Zstd() : context_(ZSTD_createCCtx()) {
        ZSTD_CCtx_setParameter(context_, ZSTD_c_compressionLevel, kZstdLevel);
        ZSTD_CCtx_setParameter(context_, ZSTD_c_nbWorkers, kZstdWorkers);
    }
    ~Zstd() override { ZSTD_freeCCtx(context_); }

    bool add(const QByteArray &data, QByteArray *out, QString *error) override {
        return run(data, ZSTD_e_continue, out, error);
    }
    bool finish(QByteArray *out, QString *error) override {
        return run({}, ZSTD_e_end, out, error);
    }

private:
    bool run(const QByteArray &data, ZSTD_EndDirective mode, QByteArray *out, QString *error) {
        ZSTD_inBuffer in{data.constData(), size_t(data.size()), 0};
        size_t remaining = 0;
        do {
            const qsizetype before = out->size();
            out->resize(before + kOutStep);
            ZSTD_outBuffer buffer{out->data() + before, size_t(kOutStep), 0};
            remaining = ZSTD_compressStream2(context_, &buffer, &in, mode);
            out->resize(before + qsizetype(buffer.pos));
            if (ZSTD_isError(remaining)) {
                *error =
                    QStringLiteral("zstd: %1").arg(QLatin1String(ZSTD_getErrorName(remaining)));
                return false;
            }
        } while (in.pos < in.size || (mode == ZSTD_e_end && remaining != 0));
        return true;
    }

    ZSTD_CCtx *context_;
};

} // namespace

std::unique_ptr<Compressor> Compressor::create(Compression compression) {
    switch (compression) {
    case Compression::Gzip:
        return std::make_unique<Gzip>();
    case Compression::Zstd:
        return std::make_unique<Zstd>();
    case Compression::None:
        break;
    }
    return std::make_unique<Plain>();
}

} // namespace sc
