// A compressed backup as the restore and the drill read it from the share: any bytes, fed in
// pieces of any size, with any output limit. The first byte chooses the compression and whether
// the rest is taken as a compressed stream or compressed here first and read back, which must
// give the same bytes; the next two set the piece sizes.
#include "backup/folder/Compressor.h"
#include "backup/folder/Decompressor.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using sc::Compression;

// Reads stream through a decompressor in pieces of feed bytes with output limit; false when
// the decompressor refused the data, else whether the stream ended whole in *whole.
bool readBack(Compression compression, const QByteArray &stream, qsizetype feed, qsizetype limit,
              QByteArray *plain, bool *whole) {
    const std::unique_ptr<sc::Decompressor> decompressor = sc::Decompressor::create(compression);
    QByteArray pending;
    qsizetype offset = 0;
    for (;;) {
        if (offset < stream.size()) {
            pending += stream.mid(offset, feed);
            offset += feed;
        }
        const qsizetype before = pending.size();
        const qsizetype produced = plain->size();
        QString error;
        if (!decompressor->take(&pending, plain, limit, &error))
            return false;
        if (plain->size() - produced > limit)
            std::abort(); // more than the limit at once: the memory bound does not hold
        const bool progress = pending.size() != before || plain->size() != produced;
        if (!progress && offset >= stream.size()) {
            *whole = pending.isEmpty() && decompressor->atEnd();
            return true;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 3)
        return 0;
    const Compression compression = data[0] & 1 ? Compression::Zstd : Compression::Gzip;
    const bool roundTrip = data[0] & 2;
    const qsizetype feed = 1 + data[1] * 64;
    const qsizetype limit = 1 + data[2] * 16;
    const QByteArray rest(reinterpret_cast<const char *>(data + 3), qsizetype(size - 3));

    QByteArray plain;
    bool whole = false;
    if (!roundTrip) {
        readBack(compression, rest, feed, limit, &plain, &whole);
        return 0;
    }
    const std::unique_ptr<sc::Compressor> compressor = sc::Compressor::create(compression);
    QByteArray stream;
    QString error;
    if (!compressor->add(rest, &stream, &error) || !compressor->finish(&stream, &error))
        std::abort();
    if (!readBack(compression, stream, feed, limit, &plain, &whole) || !whole || plain != rest)
        std::abort();
    return 0;
}
