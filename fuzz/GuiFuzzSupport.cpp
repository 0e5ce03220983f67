/*
 * Builds one offscreen QGuiApplication on the first call; the static locals make later calls reuse
 * it.
 */
#include "GuiFuzzSupport.h"

#include <QGuiApplication>

namespace sc::fuzz {

void startGuiApplication() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    // Set before the application is constructed, because the platform plugin is chosen then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
}

} // namespace sc::fuzz
