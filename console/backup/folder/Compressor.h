#pragma once

#include "core/Compression.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace sc {

// A compressed stream made piece by piece in the console's own process (zlib for gzip,
// libzstd for zstd), so the dump never lies uncompressed on disk and no further process has
// to be supervised. The None compression passes the data through.
class Compressor {
public:
    virtual ~Compressor() = default;
    static std::unique_ptr<Compressor> create(Compression compression);

    // Appends the compressed form of data to out; false with the reason in error.
    virtual bool add(const QByteArray &data, QByteArray *out, QString *error) = 0;
    // Appends the end of the stream to out.
    virtual bool finish(QByteArray *out, QString *error) = 0;
};

} // namespace sc
