// The settings file: any bytes give either settings or a message, never a crash.
#include "core/Settings.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    QString error;
    const QByteArray text(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    sc::Settings::parse(text, QStringLiteral("fuzz.conf"), &error);
    return 0;
}
