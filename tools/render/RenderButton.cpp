/*
 * Builds one VxButton inside a throwaway container widget, gives it a ParentSite, and either loads
 * a property bag or starts it as new. It then applies the command-line properties, optionally
 * saves the bag, sets the requested look, and copies the button's surface into an image. Bag
 * reading and writing, and load failures, come back as UsageError with the option name in front.
 * Pixels outside the button's window region have their alpha cleared.
 */
#include "RenderButton.h"

#include "OutputFile.h"
#include "ParentSite.h"
#include "PropertyBag.h"
#include "PropertyError.h"
#include "VxButton.h"
#include "paint/Surface.h"

#include <QFile>

namespace vx {

namespace {

// JSON that PropertyBag rejects is rethrown as UsageError, so the caller only ever sees usage
// errors from this option.
PropertyBag readBag(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UsageError(QStringLiteral("--load-properties: cannot read '%1': %2")
                             .arg(path, file.errorString()));
    try {
        return PropertyBag::fromJson(file.readAll());
    } catch (const PropertyError &error) {
        throw UsageError(QStringLiteral("--load-properties: %1").arg(error.what()));
    }
}

// Saves the button's state after the options have been applied, so the bag records the final
// properties rather than the ones that were loaded.
void writeBag(const VxButton &button, const QString &path) {
    PropertyBag bag;
    button.save(bag);
    QString error;
    if (!WriteOutputFile(path, bag.toJson(), &error))
        throw UsageError(
            QStringLiteral("--save-properties: cannot write '%1': %2").arg(path, error));
}

// Takes the properties the options give, in the order of the control's own saving.
void applyProperties(VxButton &button, const RenderOptions &o) {
    if (o.style)
        button.setButtonStyle(*o.style);
    if (o.backColor)
        button.setBackColor(*o.backColor);
    if (o.foreColor)
        button.setForeColor(*o.foreColor);
    if (o.maskColor)
        button.setMaskColor(*o.maskColor);
    if (o.caption)
        button.setCaption(*o.caption);
    if (o.font)
        button.setFont(*o.font);
    if (o.captionAlign)
        button.setCaptionAlign(*o.captionAlign);
    if (o.picture)
        button.setPicture(*o.picture);
    if (o.pictureAlign)
        button.setPictureAlign(*o.pictureAlign);
    if (o.useMaskColor)
        button.setUseMaskColor(*o.useMaskColor);
    if (o.enabled)
        button.setEnabled(*o.enabled);
    if (o.checkBoxMode)
        button.setCheckBoxMode(*o.checkBoxMode);
    if (o.value)
        button.setValue(*o.value);
    if (o.showFocusRect)
        button.setShowFocusRect(*o.showFocusRect);
}

} // namespace

QImage RenderButton(const RenderOptions &o) {
    // The container: the application's font, the container colour as its background.
    QWidget container;
    QPalette palette = container.palette();
    // The OLE container colour passes through TranslateColor and ToPixel to become the QRgb used
    // for the background role.
    palette.setColor(container.backgroundRole(),
                     QColor::fromRgb(static_cast<QRgb>(ToPixel(TranslateColor(o.containerColor)))));
    container.setPalette(palette);

    // The container is the parent, so the button is deleted with it when this function returns.
    auto *button = new VxButton(&container);
    // The site holds a reference to the button, and the reference kept here still points at the
    // same site after the pointer moves into the button.
    auto site = std::make_unique<ParentSite>(*button);
    ParentSite &parentSite = *site;
    button->setSite(std::move(site));
    button->setObjectName(o.name);
    parentSite.setUserMode(!o.designMode);
    parentSite.setDisplayAsDefault(o.look.isDefault);
    button->resize(o.size);

    // A bag that cannot be read or parsed throws from readBag, while one that VxButton::load
    // rejects throws PropertyError here; both reach the caller as UsageError.
    if (o.loadProperties) {
        try {
            button->load(readBag(*o.loadProperties));
        } catch (const PropertyError &error) {
            throw UsageError(QStringLiteral("--load-properties: %1").arg(error.what()));
        }
    } else {
        button->initNew();
    }
    applyProperties(*button, o);
    if (o.saveProperties)
        writeBag(*button, *o.saveProperties);

    button->setLook(o.look);

    // In device pixels on a dense screen; the window region is in logical pixels.
    QImage image = button->surface().convertToFormat(QImage::Format_ARGB32);
    // Example: at a ratio of 2, device pixel (5, 3) is tested as logical point (2, 1). An empty
    // region means no mask, and then every pixel keeps its alpha.
    const int scale = static_cast<int>(image.devicePixelRatio());
    const QRegion region = button->mask();
    if (!region.isEmpty()) {
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            // Clearing the top byte sets alpha to 0 and leaves the colour bits as they are.
            for (int x = 0; x < image.width(); ++x)
                if (!region.contains(QPoint(x / scale, y / scale)))
                    line[x] &= 0x00FFFFFF;
        }
    }
    return image;
}

} // namespace vx
