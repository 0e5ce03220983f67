// A saved property bag: every key read as every type, as a control loading it might.
#include "GuiFuzzSupport.h"
#include "PropertyBag.h"
#include "PropertyError.h"

#include <QFont>

#include <cstddef>
#include <cstdint>

// Runs once before any input, so every input finds the application that readFont and readPicture
// need.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    sc::fuzz::startGuiApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    try {
        const vx::PropertyBag bag = vx::PropertyBag::fromJson(
            QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
        // Swallows a PropertyError from a single read, so one failed conversion does not skip the
        // remaining types and keys. Any other exception still escapes.
        const auto readAs = [&bag](const QString &key, auto read) {
            try {
                read(bag, key);
            } catch (const vx::PropertyError &) {
            }
        };
        // Each key is read in turn as an int, a bool, a string, a font and a picture.
        for (const QString &key : bag.keys()) {
            readAs(key, [](const vx::PropertyBag &b, const QString &k) { b.readInt(k, 0); });
            readAs(key, [](const vx::PropertyBag &b, const QString &k) { b.readBool(k, false); });
            readAs(key, [](const vx::PropertyBag &b, const QString &k) { b.readString(k, {}); });
            readAs(key, [](const vx::PropertyBag &b, const QString &k) { b.readFont(k, QFont()); });
            readAs(key, [](const vx::PropertyBag &b, const QString &k) { b.readPicture(k, {}); });
        }
        // The bag must serialise to JSON that parses again. A PropertyError from this parse or
        // from the first one is caught below, so only crashes and other exceptions fail the run.
        vx::PropertyBag::fromJson(bag.toJson());
    } catch (const vx::PropertyError &) {
    }
    return 0;
}
