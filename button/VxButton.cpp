#include "VxButton.h"

#include "AccessKeys.h"
#include "MessageInterception.h"
#include "MousePointer.h"
#include "ParentSite.h"
#include "PropertyBag.h"
#include "PropertyError.h"
#include "paint/Surface.h"
#include "styles/StyleTable.h"

#include <QDebug>
#include <QKeySequence>
#include <QMessageBox>
#include <QMetaEnum>
#include <QPainter>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>

namespace vx {

namespace {

QColor toQColor(OleColor rgbValue) {
    return QColor(redOf(rgbValue), greenOf(rgbValue), blueOf(rgbValue));
}

// A system colour reads as its RGB; a colour without one reads as an invalid QColor.
QColor translatedQColor(OleColor color) {
    const OleColor rgbValue = TranslateColor(color);
    return rgbValue < 0 ? QColor() : toQColor(rgbValue);
}

OleColor toOleColor(const QColor &color) { return rgb(color.red(), color.green(), color.blue()); }

OleColor buttonFace() { return TranslateColor(systemColor(COLOR_BTNFACE)); }
OleColor buttonText() { return TranslateColor(systemColor(COLOR_BTNTEXT)); }

constexpr OleColor kDefaultMaskColor = 0xE0E0E0;

bool fitsMousePointer(int pointer) {
    return pointer >= std::numeric_limits<qint16>::min() &&
           pointer <= std::numeric_limits<qint16>::max();
}

} // namespace

VxButton::VxButton(QWidget *parent) : QWidget(parent), surface_(std::make_unique<Surface>()) {
    setMinimumSize(kMinimumExtent, kMinimumExtent);
    // paintEvent copies the whole surface; nothing needs erasing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Focus by tab and by click; every mouse move, held button or not.
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setSite(std::make_unique<ParentSite>(*this));
    setUpAccessibility();
}

VxButton::~VxButton() = default;

void VxButton::setSite(std::unique_ptr<ControlSite> site) {
    site_ = std::move(site);
    connect(site_.get(), &ControlSite::ambientChanged, this, &VxButton::AmbientChanged);
}

void VxButton::initNew() {
    properties_.showFocusRect = true;
    properties_.enabled = true; // the property only: the widget keeps its own state
    properties_.buttonStyle = 0;
    properties_.caption = site_->displayName();
    QFont tahoma = font();
    tahoma.setFamily(QStringLiteral("Tahoma"));
    QWidget::setFont(tahoma);
    properties_.pictureAlign = 1;
    properties_.captionAlign = 1;
    properties_.useMaskColor = true;
    properties_.maskColor = kDefaultMaskColor;
    takeClientSize();
    ApplyStyleColors();
}

void VxButton::load(const PropertyBag &bag) {
    ButtonProperties &p = properties_;
    p.buttonStyle = bag.readInt(QStringLiteral("ButtonStyle"), 1);
    p.showFocusRect = bag.readBool(QStringLiteral("ShowFocusRect"), false);
    QWidget::setFont(bag.readFont(QStringLiteral("Font"), site_->font()));
    p.backColor = bag.readInt(QStringLiteral("BackColor"), buttonFace());
    p.enabled = bag.readBool(QStringLiteral("Enabled"), true);
    // Not "vxbutton1": a caption equal to the saving default is left out and comes back so.
    p.caption = bag.readString(QStringLiteral("Caption"), QStringLiteral("vxbutton"));
    p.value = bag.readBool(QStringLiteral("Value"), false);
    const int pointer = bag.readInt(QStringLiteral("MousePointer"), kDefaultPointer);
    if (!fitsMousePointer(pointer))
        throw PropertyError(QStringLiteral("MousePointer"),
                            QStringLiteral("%1 does not fit in 16 bits (overflow)").arg(pointer));
    p.mousePointer = static_cast<qint16>(pointer);
    applyMousePointer();
    p.mouseIcon = bag.readPicture(QStringLiteral("MouseIcon"), {});
    applyMousePointer();
    p.picture = bag.readPicture(QStringLiteral("Picture"), {});
    p.maskColor = bag.readInt(QStringLiteral("MaskColor"), kDefaultMaskColor);
    p.useMaskColor = bag.readBool(QStringLiteral("UseMaskCOlor"), false);
    p.checkBoxMode = bag.readBool(QStringLiteral("CheckBoxMode"), false);
    p.pictureAlign = bag.readInt(QStringLiteral("PictureAlign"), 1);
    p.captionAlign = bag.readInt(QStringLiteral("CaptionAlign"), 1);
    p.foreColor = bag.readInt(QStringLiteral("ForeColor"), buttonText());
    setSurfaceTextColor(p.foreColor);
    QWidget::setEnabled(p.enabled);
    SetAccessKeys();
    takeClientSize();
    parentWindow_ = window();
    Resize();
    // A form designer shows the control without hover tracking.
    if (site_->userMode())
        SetUpInterception();
}

void VxButton::save(PropertyBag &bag) const {
    const ButtonProperties &p = properties_;
    bag.writeInt(QStringLiteral("ButtonStyle"), p.buttonStyle, 1);
    bag.writeBool(QStringLiteral("ShowFocusRect"), p.showFocusRect, false);
    bag.writeBool(QStringLiteral("Enabled"), p.enabled, true);
    bag.writeFont(QStringLiteral("Font"), font(), site_->font());
    bag.writeInt(QStringLiteral("BackColor"), p.backColor, buttonFace());
    bag.writeString(QStringLiteral("Caption"), p.caption, QStringLiteral("vxbutton1"));
    bag.writeInt(QStringLiteral("ForeColor"), p.foreColor, buttonText());
    bag.writeBool(QStringLiteral("CheckBoxMode"), p.checkBoxMode, false);
    bag.writeBool(QStringLiteral("Value"), p.value, false);
    bag.writeInt(QStringLiteral("MousePointer"), p.mousePointer, kDefaultPointer);
    bag.writePicture(QStringLiteral("MouseIcon"), p.mouseIcon, {});
    bag.writePicture(QStringLiteral("Picture"), p.picture, {});
    bag.writeInt(QStringLiteral("PictureAlign"), p.pictureAlign, 1);
    // Saved forms spell the key "UseMaskCOlor"; the notification says "UseMaskColor".
    bag.writeBool(QStringLiteral("UseMaskCOlor"), p.useMaskColor, false);
    bag.writeInt(QStringLiteral("MaskColor"), p.maskColor, kDefaultMaskColor);
    bag.writeInt(QStringLiteral("CaptionAlign"), p.captionAlign, 1);
}

void VxButton::About() {
    const QStringList lines = {QStringLiteral("VXButton"),
                               QStringLiteral("A Multistyle Button Control"), QString(),
                               QStringLiteral("Drawn pixel by pixel for the server console")};
    QMessageBox box(QMessageBox::Information, QStringLiteral("About"),
                    lines.join(QStringLiteral("\r\n")), QMessageBox::Ok, this);
    box.exec();
}

void VxButton::setBackColor(OleColor color) {
    properties_.backColor = color;
    RedrawButton();
    emit propertyChanged(QStringLiteral("BackColor"));
}

void VxButton::setButtonStyle(int style) {
    properties_.buttonStyle = style;
    ApplyStyleColors();
    SetButtonRegion();
    RedrawButton();
    emit propertyChanged(QStringLiteral("ButtonStyle"));
}

void VxButton::setCaption(const QString &caption) {
    properties_.caption = caption;
    SetAccessKeys();
    RedrawButton();
    emit propertyChanged(QStringLiteral("Caption"));
}

void VxButton::setCaptionAlign(int align) {
    properties_.captionAlign = align;
    RedrawButton();
    emit propertyChanged(QStringLiteral("CaptionAlign"));
}

void VxButton::setCheckBoxMode(bool on) {
    properties_.checkBoxMode = on;
    if (!on)
        state_.drawingState = DrawingState::Normal; // Value itself stays as it is
    RedrawButton();
    emit propertyChanged(QStringLiteral("Value"));
    emit propertyChanged(QStringLiteral("CheckBoxMode"));
}

void VxButton::setValue(bool value) {
    if (!properties_.checkBoxMode) {
        state_.drawingState = DrawingState::Normal;
        RedrawButton();
        return;
    }
    properties_.value = value;
    if (!value)
        state_.drawingState = DrawingState::Normal;
    RedrawButton();
    emit propertyChanged(QStringLiteral("Value"));
}

void VxButton::setEnabled(bool enabled) {
    properties_.enabled = enabled;
    QWidget::setEnabled(enabled);
    RedrawButton();
    emit propertyChanged(QStringLiteral("Enabled"));
}

void VxButton::setFont(const QFont &font) {
    QWidget::setFont(font);
    update();
    RedrawButton();
    emit propertyChanged(QStringLiteral("Font"));
}

void VxButton::setForeColor(OleColor color) {
    properties_.foreColor = color;
    setSurfaceTextColor(color);
    Resize();
    emit propertyChanged(QStringLiteral("ForeColor"));
}

void VxButton::setMaskColor(OleColor color) {
    properties_.maskColor = color;
    RedrawButton();
    emit propertyChanged(QStringLiteral("MaskColor"));
}

void VxButton::setMouseIcon(const vx::Picture &icon) {
    properties_.mouseIcon = icon;
    properties_.mousePointer = icon.isNone() ? kDefaultPointer : kCustomPointer;
    applyMousePointer();
    emit propertyChanged(QStringLiteral("MouseIcon"));
}

void VxButton::setMousePointer(int pointer) {
    // Setters run from slots and event handlers: a bad value is refused, not thrown.
    if (!fitsMousePointer(pointer)) {
        qWarning().noquote() << QStringLiteral("vxbutton %1: MousePointer %2 refused: it must "
                                               "lie in -32768..32767; it stays %3")
                                    .arg(objectName())
                                    .arg(pointer)
                                    .arg(properties_.mousePointer);
        return;
    }
    properties_.mousePointer = static_cast<qint16>(pointer);
    applyMousePointer();
    emit propertyChanged(QStringLiteral("MousePointer"));
}

void VxButton::setPicture(const vx::Picture &picture) {
    properties_.picture = picture;
    if (picture.isNone()) {
        Resize();
        return;
    }
    RedrawButton();
    emit propertyChanged(QStringLiteral("Picture"));
    emit propertyChanged(QStringLiteral("MaskColor"));
}

void VxButton::setPictureAlign(int align) {
    properties_.pictureAlign = align;
    if (!properties_.picture.isNone())
        RedrawButton();
    emit propertyChanged(QStringLiteral("PictureAlign"));
}

void VxButton::setShowFocusRect(bool show) {
    properties_.showFocusRect = show;
    emit propertyChanged(QStringLiteral("ShowFocusRect"));
}

void VxButton::setUseMaskColor(bool use) {
    properties_.useMaskColor = use;
    if (!properties_.picture.isNone())
        RedrawButton();
    emit propertyChanged(QStringLiteral("UseMaskColor"));
}

void VxButton::setButtonStyleName(ButtonStyles::ButtonStyle style) {
    const QMetaEnum names = QMetaEnum::fromType<ButtonStyles::ButtonStyle>();
    if (!names.valueToKey(static_cast<int>(style))) {
        qWarning().noquote() << QStringLiteral("vxbutton %1: ButtonStyle %2 refused: it names none "
                                               "of the fifteen styles; it stays %3")
                                    .arg(objectName())
                                    .arg(static_cast<int>(style))
                                    .arg(properties_.buttonStyle);
        return;
    }
    setButtonStyle(static_cast<int>(style));
}

QColor VxButton::backQColor() const { return translatedQColor(properties_.backColor); }
void VxButton::setBackQColor(const QColor &color) {
    if (acceptColor(QStringLiteral("BackColor"), color))
        setBackColor(toOleColor(color));
}
QColor VxButton::foreQColor() const { return translatedQColor(properties_.foreColor); }
void VxButton::setForeQColor(const QColor &color) {
    if (acceptColor(QStringLiteral("ForeColor"), color))
        setForeColor(toOleColor(color));
}
QColor VxButton::maskQColor() const { return translatedQColor(properties_.maskColor); }
void VxButton::setMaskQColor(const QColor &color) {
    if (acceptColor(QStringLiteral("MaskColor"), color))
        setMaskColor(toOleColor(color));
}

bool VxButton::acceptColor(const QString &property, const QColor &color) const {
    if (color.isValid())
        return true;
    qWarning().noquote() << QStringLiteral("vxbutton %1: %2 refused: not a valid colour; it stays "
                                           "as it was")
                                .arg(objectName(), property);
    return false;
}

void VxButton::setPicturePixmap(const QPixmap &pixmap) {
    const QImage image = pixmap.toImage();
    setPicture({image, image.hasAlphaChannel() ? PictureKind::Icon : PictureKind::Bitmap});
}

void VxButton::setLook(const ButtonLook &look) {
    static_cast<ButtonLook &>(state_) = look;
    RedrawButton();
}

QImage VxButton::surface() const { return surface_->image().copy(); }

void VxButton::paintEvent(QPaintEvent *) {
    // Moved to a screen of another pixel density: painted again at its resolution first.
    if (surface_->scale() != paintScale())
        RedrawButton();
    QPainter painter(this);
    if (devicePixelRatioF() != surface_->scale())
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(0, 0, surface_->image());
}

void VxButton::resizeEvent(QResizeEvent *) {
    surface_->resize(width(), height(), paintScale());
    Resize();
}

int VxButton::paintScale() const {
    // A ratio a rounding error above a whole number counts as that number.
    return std::max(1, static_cast<int>(std::ceil(devicePixelRatioF() - 1e-6)));
}

void VxButton::ApplyStyleColors() {
    const StyleRow &style = StyleRowFor(properties_.buttonStyle);
    if (style.backColor)
        properties_.backColor = TranslateColor(*style.backColor);
    properties_.foreColor = TranslateColor(style.foreColor);
    properties_.showFocusRect = style.showFocusRect;
}

void VxButton::SetAccessKeys() {
    accessKeys_ = AccessKeysFor(properties_.caption);
    if (accessKeyShortcut_ != 0)
        releaseShortcut(accessKeyShortcut_);
    accessKeyShortcut_ = 0;
    if (accessKeys_.isEmpty())
        return;
    accessKeyShortcut_ = grabShortcut(AccessKeySequence(accessKeys_));
}

void VxButton::Resize() {
    // No size below the widget's minimum size reaches here.
    SetButtonRegion();
    RedrawButton();
}

void VxButton::AmbientChanged(const QString &name) {
    state_.isDefault = site_->displayAsDefault();
    announceAccessibleChanges();
    // Exact names: the control keeps its own BackColor and only redraws against the new one.
    if (properties_.enabled && !state_.mouseInside &&
        (name == QLatin1String("DisplayAsDefault") || name == QLatin1String("BackColor")))
        RedrawButton();
}

void VxButton::takeClientSize() {
    state_.clientWidth = width();
    state_.clientHeight = height();
}

void VxButton::setSurfaceTextColor(OleColor color) {
    const OleColor rgbValue = TranslateColor(color);
    if (rgbValue < 0)
        return; // a colour without RGB leaves the text colour as it was
    QPalette textPalette = palette();
    textPalette.setColor(QPalette::WindowText, toQColor(rgbValue));
    setPalette(textPalette);
}

void VxButton::applyMousePointer() {
    if (const auto cursor = pointerCursor(properties_.mousePointer, properties_.mouseIcon))
        setCursor(*cursor);
    else
        unsetCursor();
}

} // namespace vx
