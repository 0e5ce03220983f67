// The binary-log archive's index, as the console reads it from the backup folder.
#include "backup/binlog/ArchiveIndex.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    QString error;
    const QByteArray text =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // What is read is written back the same.
    if (const std::optional<sc::ArchiveIndex> index = sc::ArchiveIndex::parse(text, &error)) {
        const std::optional<sc::ArchiveIndex> again =
            sc::ArchiveIndex::parse(index->text(), &error);
        if (!again || again->files() != index->files())
            __builtin_trap();
    }
    return 0;
}
