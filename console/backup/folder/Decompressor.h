#pragma once

#include "core/Compression.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace sc {

// The reverse of Compressor, piece by piece and with bounded output, so that a backup is read
// back without an uncompressed copy and without holding more than a piece of it in memory. The
// None compression passes the data through.
class Decompressor {
public:
    virtual ~Decompressor() = default;
    static std::unique_ptr<Decompressor> create(Compression compression);

    // Appends to out at most limit bytes of what the start of *in decompresses to, and removes
    // from *in what it used; what it could not use yet stays for the next call. False with the
    // reason in error when the data is not of the compression.
    virtual bool take(QByteArray *in, QByteArray *out, qsizetype limit, QString *error) = 0;
    // Whether the data so far ends where a compressed stream may end; false for a stream cut
    // short.
    virtual bool atEnd() const = 0;
};

} // namespace sc
