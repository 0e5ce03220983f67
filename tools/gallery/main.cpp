// vxbutton-gallery: every vxbutton style side by side, live, with controls for colours,
// caption, alignment and size.

#include "GalleryWindow.h"

#include <QApplication>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    vx::GalleryWindow window;
    window.resize(window.sizeHint().expandedTo(QSize(1100, 720)));
    window.show();
    return app.exec();
}
