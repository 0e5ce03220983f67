// A dump from the backup share as the restore scans it before loading: any bytes. The verdict
// (and its reason) must not depend on where the pieces of the file happen to end: the first
// byte sets the piece size, and the dump scanned whole must say the same.
#include "backup/DumpScan.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QString verdict(const QByteArray &dump, qsizetype piece) {
    sc::DumpScan scan;
    for (qsizetype at = 0; at < dump.size(); at += piece)
        if (!scan.feed(dump.mid(at, piece)))
            break;
    return scan.refusal();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1)
        return 0;
    const QByteArray dump(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const qsizetype piece = 1 + data[0] % 64;
    if (verdict(dump, piece) != verdict(dump, qMax<qsizetype>(1, dump.size())))
        std::abort();
    return 0;
}
