#include <vxbutton/VxButton.h>

#include <QApplication>
#include <QSet>
#include <cstdio>

// The installed header holds no state of the control: an object is the widget and the pointer
// to the library's private part, so that a program does not depend on the library's fields.
static_assert(sizeof(vx::VxButton) == sizeof(QWidget) + sizeof(void *),
              "VxButton.h declares data members besides its d-pointer");

// Shows one button and checks that it painted its face: exit status 0 when it did.
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    vx::VxButton button;
    button.initNew();
    button.setCaption(QStringLiteral("&Open"));
    button.setButtonStyleName(vx::ButtonStyle::AmberGloss);
    button.resize(120, 32);
    button.show();
    const QImage image = button.grab().toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    // A gloss face with a caption has many shades; an unpainted widget has one or two.
    if (image.size() != QSize(120, 32) || colours.size() < 16) {
        std::fprintf(stderr, "consumer: the button did not paint (%dx%d, %d colours)\n",
                     image.width(), image.height(), int(colours.size()));
        return 1;
    }
    std::printf("consumer: the button painted %d colours\n", int(colours.size()));
    return 0;
}
