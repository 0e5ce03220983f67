/*
 * Three decompressors stand behind Decompressor::create: a pass-through, gzip through zlib's
 * inflate and zstd through a streaming context. Each take() grows out by limit, decompresses into
 * the new space, and shrinks out back to what was produced. It then drops the used bytes from the
 * front of *in, so the caller keeps the unused rest and passes it again. atEnd() tells whether the
 * last call that made progress finished a stream or frame.
 */
#include "backup/folder/Decompressor.h"

#include <zlib.h>
#include <zstd.h>

namespace sc {

namespace {

// Any cut of uncompressed data is a whole stream, so atEnd() is always true and take() fails on
// nothing.
class Plain : public Decompressor {
public:
    bool take(QByteArray *in, QByteArray *out, qsizetype limit, QString *) override {
        const qsizetype n = qMin(limit, in->size());
        out->append(in->left(n));
        in->remove(0, n);
        return true;
    }
    bool atEnd() const override { return true; }
};

class Gzip : public Decompressor {
public:
    Gzip() {
        // 15 window bits + 16: a gzip header and trailer around the deflate stream.
        ok_ = inflateInit2(&stream_, 15 + 16) == Z_OK;
    }
    ~Gzip() override { inflateEnd(&stream_); }

    bool take(QByteArray *in, QByteArray *out, qsizetype limit, QString *error) override {
        if (!ok_) {
            *error = QStringLiteral("gzip: cannot start the decompressor");
            return false;
        }
        // Returning before ended_ is touched keeps atEnd() true after the last member when the
        // caller passes the empty rest again.
        if (in->isEmpty())
            return true;
        // A stream ended and more data follows: another member, as gzip itself reads it.
        if (ended_ && inflateReset(&stream_) != Z_OK) {
            *error = QStringLiteral("gzip: cannot read the next member");
            return false;
        }
        ended_ = false;
        const qsizetype before = out->size();
        // Grow, then shrink to what inflate filled: with 10 bytes in out and limit 4096, out
        // becomes 4106 bytes, and an avail_out of 96 left cuts it to 4010, so 4000 bytes are new.
        out->resize(before + limit);
        stream_.next_in = reinterpret_cast<Bytef *>(in->data());
        stream_.avail_in = uInt(in->size());
        stream_.next_out = reinterpret_cast<Bytef *>(out->data() + before);
        stream_.avail_out = uInt(limit);
        const int status = inflate(&stream_, Z_NO_FLUSH);
        out->resize(before + limit - qsizetype(stream_.avail_out));
        in->remove(0, in->size() - qsizetype(stream_.avail_in));
        // Z_BUF_ERROR means no progress was possible, with a full output or input that is short of
        // a whole block; it is not damage, and the bytes stay in *in for the next call.
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
            *error = QStringLiteral("gzip: %1")
                         .arg(QLatin1String(stream_.msg ? stream_.msg : "the data is damaged"));
            return false;
        }
        ended_ = status == Z_STREAM_END;
        return true;
    }
    bool atEnd() const override { return ended_; }

private:
    z_stream stream_ = {};
    bool ok_ = false;
    bool ended_ = false;
};

class Zstd : public Decompressor {
public:
    Zstd() : context_(ZSTD_createDCtx()) {}
    ~Zstd() override { ZSTD_freeDCtx(context_); }

    bool take(QByteArray *in, QByteArray *out, qsizetype limit, QString *error) override {
        const qsizetype before = out->size();
        out->resize(before + limit);
        ZSTD_inBuffer input{in->constData(), size_t(in->size()), 0};
        ZSTD_outBuffer output{out->data() + before, size_t(limit), 0};
        const size_t status = ZSTD_decompressStream(context_, &output, &input);
        out->resize(before + qsizetype(output.pos));
        in->remove(0, qsizetype(input.pos));
        // *in and out are trimmed before the error check, so both stay consistent on failure. A
        // call that neither used nor produced anything leaves ended_ as the previous frame set it.
        if (ZSTD_isError(status)) {
            *error = QStringLiteral("zstd: %1").arg(QLatin1String(ZSTD_getErrorName(status)));
            return false;
        }
        // 0: a frame is complete and flushed.
        if (input.pos > 0 || output.pos > 0)
            ended_ = status == 0;
        return true;
    }
    bool atEnd() const override { return ended_; }

private:
    ZSTD_DCtx *context_;
    bool ended_ = false;
};

} // namespace

// Compression::None, and any value the switch does not name, gets the pass-through.
std::unique_ptr<Decompressor> Decompressor::create(Compression compression) {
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
