// A backup's manifest, as the prune and the verify read it from the backup folder.
#include "backup/folder/ManifestReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    QString error;
    sc::readManifest(
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)),
        &error);
    return 0;
}
