// vxbutton-render's arguments: the input is split into arguments at NUL bytes.
#include "GuiFuzzSupport.h"
#include "RenderOptions.h"

#include <cstddef>
#include <cstdint>

// libFuzzer calls this once before the first input, so the application that the support code
// starts is shared by every later run of the entry point below.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    sc::fuzz::startGuiApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // The size is passed explicitly, so embedded NUL bytes are kept for the split. For example,
    // "a\0\0b" gives the three arguments "a", "" and "b".
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QStringList arguments;
    for (const QByteArray &argument : input.split('\0'))
        arguments.append(QString::fromLocal8Bit(argument));
    // A UsageError is the parser's expected answer to bad arguments and is swallowed. Any other
    // exception escapes the entry point and is reported as a crash.
    try {
        vx::ParseRenderOptions(arguments);
    } catch (const vx::UsageError &) {
    }
    return 0;
}
