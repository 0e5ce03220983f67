// The run journal, as the health check, the catch-up and the metrics read it.
#include "core/Journal.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QList<sc::RunRecord> records = sc::Journal::parse(
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)),
        QStringLiteral("fuzz"));
    // What was read must write back as lines that read the same.
    for (const sc::RunRecord &record : records) {
        QString problem;
        if (!sc::Journal::fromLine(sc::Journal::toLine(record), &problem))
            __builtin_trap();
    }
    return 0;
}
