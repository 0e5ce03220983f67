// vxbutton-render: renders one vxbutton into a PNG (RGBA, transparent outside the window
// region). Bad arguments: a message naming the argument, status 2.

#include "OutputFile.h"
#include "RenderButton.h"
#include "RenderOptions.h"

#include <QApplication>
#include <QBuffer>

#include <cstdio>
#include <new>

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
        QByteArray png;
        QBuffer buffer(&png);
        QString error = QStringLiteral("the image could not be made (too little memory?)");
        const bool made =
            !image.isNull() && buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG");
        if (!made || !vx::WriteOutputFile(options.out, png, &error)) {
            std::fprintf(stderr, "vxbutton-render: cannot write '%s': %s\n",
                         qPrintable(options.out), qPrintable(error));
            return 1;
        }
    } catch (const vx::UsageError &error) {
        std::fprintf(stderr, "vxbutton-render: %s\n%s", error.what(),
                     qPrintable(vx::RenderUsage()));
        return 2;
    } catch (const std::bad_alloc &) {
        std::fputs("vxbutton-render: out of memory\n", stderr);
        return 1;
    }
    return 0;
}
