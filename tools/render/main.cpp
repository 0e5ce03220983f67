// vxbutton-render: renders one vxbutton into a PNG (RGBA, transparent outside the window
// region). Bad arguments: a message naming the argument, status 2.

#include "RenderButton.h"
#include "RenderOptions.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char **argv) {
    // Read before the application exists: Qt would take "--style N" as its own option.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    if (arguments.contains(QLatin1String("--help"))) {
        std::fputs(qPrintable(vx::RenderUsage()), stdout);
        return 0;
    }
    try {
        const vx::RenderOptions options = vx::ParseRenderOptions(arguments);
        const QImage image = vx::RenderButton(options);
        if (!image.save(options.out, "PNG")) {
            std::fprintf(stderr, "vxbutton-render: cannot write '%s'\n", qPrintable(options.out));
            return 1;
        }
    } catch (const vx::UsageError &error) {
        std::fprintf(stderr, "vxbutton-render: %s\n%s", error.what(),
                     qPrintable(vx::RenderUsage()));
        return 2;
    }
    return 0;
}
