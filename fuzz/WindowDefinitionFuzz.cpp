// A window definition file.
#include "GuiFuzzSupport.h"
#include "ui/WindowDefinition.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    sc::fuzz::startGuiApplication();
    return 0;
}

// The conversion to pixels runs only on definitions the parser accepted, so it is fuzzed with
// twips values that came through fromJson.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    QString error;
    const auto definition = sc::WindowDefinition::fromJson(
        QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)), &error);
    if (definition)
        for (const sc::ControlDefinition &control : definition->controls)
            sc::twipsToPixels(control.twips);
    return 0;
}
