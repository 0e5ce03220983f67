/*
 * Keeps a vxbutton's properties, saves and restores them, adapts them to Qt's property system, and
 * hands painting to a retained surface. VxButton forwards to a VxButtonPrivate, made in the
 * constructor. That object holds the properties, the drawing state, the container site and the
 * Surface. A setter stores its value, then runs whichever of style colours, window region and
 * repaint it needs, then emits propertyChanged with the property's name. After construction,
 * either initNew or load fills the properties; load ends by sizing, repainting and, in a running
 * program, intercepting windows. paintEvent only copies the surface, re-rendering it first when
 * the screen's pixel density has changed.
 */
#include "VxButtonPrivate.h"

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

// Only the three channels that redOf, greenOf and blueOf extract reach the QColor, so the result
// is always fully opaque.
QColor toQColor(OleColor rgbValue) {
    return QColor(redOf(rgbValue), greenOf(rgbValue), blueOf(rgbValue));
}

// A system colour reads as its RGB; a colour without one reads as an invalid QColor.
QColor translatedQColor(OleColor color) {
    // A negative result from TranslateColor is what marks a colour that has no RGB.
    const OleColor rgbValue = TranslateColor(color);
    return rgbValue < 0 ? QColor() : toQColor(rgbValue);
}

// The QColor's alpha is dropped: a half-transparent red is stored as plain opaque red.
OleColor toOleColor(const QColor &color) { return rgb(color.red(), color.green(), color.blue()); }

// These are evaluated on every call, so the defaults used by load and save are recomputed from the
// system colours each time.
OleColor buttonFace() { return TranslateColor(systemColor(COLOR_BTNFACE)); }
OleColor buttonText() { return TranslateColor(systemColor(COLOR_BTNTEXT)); }

// initNew starts from this colour, and load and save use it as the default, so an untouched mask
// colour is never written to the bag.
constexpr OleColor kDefaultMaskColor = 0xE0E0E0;

// load and setMousePointer share this check: load throws on failure, setMousePointer warns. For
// example, 40000 fails and -32768 passes.
bool fitsMousePointer(int pointer) {
    return pointer >= std::numeric_limits<qint16>::min() &&
           pointer <= std::numeric_limits<qint16>::max();
}

} // namespace

// The surface is created once, here; resizeEvent resizes it and never replaces it.
VxButtonPrivate::VxButtonPrivate(VxButton &button)
    : q(button), surface(std::make_unique<Surface>()) {}

VxButtonPrivate::~VxButtonPrivate() = default;

// d_ is built in the initializer list because setSite and setUpAccessibility, called in the body,
// dereference it.
VxButton::VxButton(QWidget *parent)
    : QWidget(parent), d_(std::make_unique<VxButtonPrivate>(*this)) {
    setMinimumSize(kMinimumExtent, kMinimumExtent);
    // paintEvent copies the whole surface; nothing needs erasing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Focus by tab and by click; every mouse move, held button or not.
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // Goes through setSite so that this default site also gets its ambientChanged connection.
    setSite(std::make_unique<ParentSite>(*this));
    // Records the construction-time name and states as the baseline that later accessibility
    // announcements compare against.
    d_->setUpAccessibility();
}

VxButton::~VxButton() = default;

ControlSite &VxButton::site() const { return *d_->site; }

// Replacing the unique_ptr destroys the previous site, and its connection with it; the new site is
// then connected afresh.
void VxButton::setSite(std::unique_ptr<ControlSite> site) {
    d_->site = std::move(site);
    // The lambda captures the raw private pointer; because `this` is the context object, Qt drops
    // the connection when the button is destroyed.
    connect(d_->site.get(), &ControlSite::ambientChanged, this,
            [d = d_.get()](const QString &name) { d->ambientChanged(name); });
}

// Nothing here repaints. applyStyleColors runs last, so style 0's row decides ForeColor and
// ShowFocusRect, and BackColor too when the row has one.
void VxButton::initNew() {
    d_->properties.showFocusRect = true;
    d_->properties.enabled = true; // the property only: the widget keeps its own state
    d_->properties.buttonStyle = 0;
    d_->properties.caption = d_->site->displayName();
    // Starts from the widget's current font so only the family changes. QWidget::setFont is used
    // so that no repaint or notification happens during setup.
    QFont tahoma = font();
    tahoma.setFamily(QStringLiteral("Tahoma"));
    QWidget::setFont(tahoma);
    d_->properties.pictureAlign = 1;
    d_->properties.captionAlign = 1;
    d_->properties.useMaskColor = true;
    d_->properties.maskColor = kDefaultMaskColor;
    // Records the widget's size in the state before any resize event has arrived.
    d_->takeClientSize();
    d_->applyStyleColors();
}

void VxButton::load(const PropertyBag &bag) {
    ButtonProperties &p = d_->properties;
    p.buttonStyle = bag.readInt(QStringLiteral("ButtonStyle"), 1);
    p.showFocusRect = bag.readBool(QStringLiteral("ShowFocusRect"), false);
    // The default is the site's ambient font, which save also uses, so a form saved with the
    // ambient font follows whatever ambient font the container has now.
    QWidget::setFont(bag.readFont(QStringLiteral("Font"), d_->site->font()));
    p.backColor = bag.readInt(QStringLiteral("BackColor"), buttonFace());
    p.enabled = bag.readBool(QStringLiteral("Enabled"), true);
    // Not "vxbutton1": a caption equal to the saving default is left out and comes back so.
    p.caption = bag.readString(QStringLiteral("Caption"), QStringLiteral("vxbutton"));
    p.value = bag.readBool(QStringLiteral("Value"), false);
    // Read as an int so an out-of-range value is caught before narrowing. For example, a saved
    // 70000 throws, and nothing after this key is read.
    const int pointer = bag.readInt(QStringLiteral("MousePointer"), kDefaultPointer);
    if (!fitsMousePointer(pointer))
        throw PropertyError(QStringLiteral("MousePointer"),
                            QStringLiteral("%1 does not fit in 16 bits (overflow)").arg(pointer));
    p.mousePointer = static_cast<qint16>(pointer);
    // This first call applies the pointer with the icon from before; the call after MouseIcon is
    // read lets a custom pointer (99) pick up the loaded icon.
    d_->applyMousePointer();
    p.mouseIcon = bag.readPicture(QStringLiteral("MouseIcon"), {});
    d_->applyMousePointer();
    p.picture = bag.readPicture(QStringLiteral("Picture"), {});
    p.maskColor = bag.readInt(QStringLiteral("MaskColor"), kDefaultMaskColor);
    p.useMaskColor = bag.readBool(QStringLiteral("UseMaskCOlor"), false);
    p.checkBoxMode = bag.readBool(QStringLiteral("CheckBoxMode"), false);
    p.pictureAlign = bag.readInt(QStringLiteral("PictureAlign"), 1);
    p.captionAlign = bag.readInt(QStringLiteral("CaptionAlign"), 1);
    p.foreColor = bag.readInt(QStringLiteral("ForeColor"), buttonText());
    // Puts ForeColor into the palette's WindowText; a colour without RGB leaves the palette as it
    // was.
    d_->setSurfaceTextColor(p.foreColor);
    QWidget::setEnabled(p.enabled);
    // Grabs the shortcut for the loaded caption's access key and releases any held before.
    d_->setAccessKeys();
    d_->takeClientSize();
    d_->parentWindow = window();
    // Sets the region and repaints with the loaded properties at the size just taken.
    d_->resize();
    // A form designer shows the control without hover tracking.
    if (d_->site->userMode())
        d_->setUpInterception();
}

void VxButton::save(PropertyBag &bag) const {
    const ButtonProperties &p = d_->properties;
    bag.writeInt(QStringLiteral("ButtonStyle"), p.buttonStyle, 1);
    bag.writeBool(QStringLiteral("ShowFocusRect"), p.showFocusRect, false);
    bag.writeBool(QStringLiteral("Enabled"), p.enabled, true);
    // The font is compared against the site's ambient font, matching load's default.
    bag.writeFont(QStringLiteral("Font"), font(), d_->site->font());
    bag.writeInt(QStringLiteral("BackColor"), p.backColor, buttonFace());
    bag.writeString(QStringLiteral("Caption"), p.caption, QStringLiteral("vxbutton1"));
    bag.writeInt(QStringLiteral("ForeColor"), p.foreColor, buttonText());
    bag.writeBool(QStringLiteral("CheckBoxMode"), p.checkBoxMode, false);
    bag.writeBool(QStringLiteral("Value"), p.value, false);
    // The qint16 widens back to int, so a saved value always passes load's 16-bit check.
    bag.writeInt(QStringLiteral("MousePointer"), p.mousePointer, kDefaultPointer);
    bag.writePicture(QStringLiteral("MouseIcon"), p.mouseIcon, {});
    bag.writePicture(QStringLiteral("Picture"), p.picture, {});
    bag.writeInt(QStringLiteral("PictureAlign"), p.pictureAlign, 1);
    // Saved forms spell the key "UseMaskCOlor"; the notification says "UseMaskColor".
    bag.writeBool(QStringLiteral("UseMaskCOlor"), p.useMaskColor, false);
    bag.writeInt(QStringLiteral("MaskColor"), p.maskColor, kDefaultMaskColor);
    bag.writeInt(QStringLiteral("CaptionAlign"), p.captionAlign, 1);
}

// The empty QString becomes a blank line between the CRLF-joined lines. exec() blocks until OK is
// pressed.
void VxButton::About() {
    const QStringList lines = {QStringLiteral("VXButton"),
                               QStringLiteral("A Multistyle Button Control"), QString(),
                               QStringLiteral("Drawn pixel by pixel for the server console")};
    QMessageBox box(QMessageBox::Information, QStringLiteral("About"),
                    lines.join(QStringLiteral("\r\n")), QMessageBox::Ok, this);
    box.exec();
}

OleColor VxButton::BackColor() const { return d_->properties.backColor; }
int VxButton::ButtonStyle() const { return d_->properties.buttonStyle; }
QString VxButton::Caption() const { return d_->properties.caption; }
int VxButton::CaptionAlign() const { return d_->properties.captionAlign; }
bool VxButton::CheckBoxMode() const { return d_->properties.checkBoxMode; }
bool VxButton::Value() const { return d_->properties.value; }
bool VxButton::Enabled() const { return d_->properties.enabled; }
OleColor VxButton::ForeColor() const { return d_->properties.foreColor; }
OleColor VxButton::MaskColor() const { return d_->properties.maskColor; }
vx::Picture VxButton::MouseIcon() const { return d_->properties.mouseIcon; }
int VxButton::MousePointer() const { return d_->properties.mousePointer; }
vx::Picture VxButton::Picture() const { return d_->properties.picture; }
int VxButton::PictureAlign() const { return d_->properties.pictureAlign; }
bool VxButton::ShowFocusRect() const { return d_->properties.showFocusRect; }
bool VxButton::UseMaskColor() const { return d_->properties.useMaskColor; }
// A plain cast with no check: a stored style that no enumerator names comes back as an unnamed
// enum value.
ButtonStyles::ButtonStyle VxButton::buttonStyleName() const {
    return static_cast<ButtonStyles::ButtonStyle>(d_->properties.buttonStyle);
}
// Converts the stored QImage on every read; nothing is cached.
QPixmap VxButton::picturePixmap() const { return QPixmap::fromImage(d_->properties.picture.image); }
QString VxButton::AccessKeys() const { return d_->accessKeys; }
const ButtonState &VxButton::state() const { return d_->state; }

void VxButton::setBackColor(OleColor color) {
    d_->properties.backColor = color;
    RedrawButton();
    emit propertyChanged(QStringLiteral("BackColor"));
}

// Style colours are applied before the region and repaint so both see the new colours. Only
// ButtonStyle is notified, although BackColor, ForeColor and ShowFocusRect may change too.
void VxButton::setButtonStyle(int style) {
    d_->properties.buttonStyle = style;
    d_->applyStyleColors();
    d_->setButtonRegion();
    RedrawButton();
    emit propertyChanged(QStringLiteral("ButtonStyle"));
}

// Access keys are recomputed before the repaint, so the shortcut follows the new caption: "E&xit"
// gives "x".
void VxButton::setCaption(const QString &caption) {
    d_->properties.caption = caption;
    d_->setAccessKeys();
    RedrawButton();
    emit propertyChanged(QStringLiteral("Caption"));
}

void VxButton::setCaptionAlign(int align) {
    d_->properties.captionAlign = align;
    RedrawButton();
    emit propertyChanged(QStringLiteral("CaptionAlign"));
}

// Value is notified as well, because leaving check-box mode changes how Value draws even though
// its stored value stays.
void VxButton::setCheckBoxMode(bool on) {
    d_->properties.checkBoxMode = on;
    if (!on)
        d_->state.drawingState = DrawingState::Normal; // Value itself stays as it is
    RedrawButton();
    emit propertyChanged(QStringLiteral("Value"));
    emit propertyChanged(QStringLiteral("CheckBoxMode"));
}

// Outside check-box mode the value is dropped and nothing is notified: setValue(true) there keeps
// Value as it was.
void VxButton::setValue(bool value) {
    if (!d_->properties.checkBoxMode) {
        d_->state.drawingState = DrawingState::Normal;
        RedrawButton();
        return;
    }
    d_->properties.value = value;
    // Only false forces Normal here; true keeps the current drawing state.
    if (!value)
        d_->state.drawingState = DrawingState::Normal;
    RedrawButton();
    emit propertyChanged(QStringLiteral("Value"));
}

void VxButton::setEnabled(bool enabled) {
    d_->properties.enabled = enabled;
    QWidget::setEnabled(enabled);
    RedrawButton();
    emit propertyChanged(QStringLiteral("Enabled"));
}

// update() schedules a paint and RedrawButton re-renders the surface with the new font.
void VxButton::setFont(const QFont &font) {
    QWidget::setFont(font);
    update();
    RedrawButton();
    emit propertyChanged(QStringLiteral("Font"));
}

// Goes through resize() rather than RedrawButton, so the window region is recomputed before the
// repaint.
void VxButton::setForeColor(OleColor color) {
    d_->properties.foreColor = color;
    d_->setSurfaceTextColor(color);
    d_->resize();
    emit propertyChanged(QStringLiteral("ForeColor"));
}

void VxButton::setMaskColor(OleColor color) {
    d_->properties.maskColor = color;
    RedrawButton();
    emit propertyChanged(QStringLiteral("MaskColor"));
}

// Overrides MousePointer: an icon gives 99 and none gives 0. Only MouseIcon is notified.
void VxButton::setMouseIcon(const vx::Picture &icon) {
    d_->properties.mouseIcon = icon;
    d_->properties.mousePointer = icon.isNone() ? kDefaultPointer : kCustomPointer;
    d_->applyMousePointer();
    emit propertyChanged(QStringLiteral("MouseIcon"));
}

void VxButton::setMousePointer(int pointer) {
    // Setters run from slots and event handlers: a bad value is refused, not thrown.
    if (!fitsMousePointer(pointer)) {
        // Nothing is stored. The message names the object, the refused value and the value kept,
        // for example MousePointer 40000 refused; it stays 0.
        qWarning().noquote() << QStringLiteral("vxbutton %1: MousePointer %2 refused: it must "
                                               "lie in -32768..32767; it stays %3")
                                    .arg(objectName())
                                    .arg(pointer)
                                    .arg(d_->properties.mousePointer);
        return;
    }
    d_->properties.mousePointer = static_cast<qint16>(pointer);
    d_->applyMousePointer();
    emit propertyChanged(QStringLiteral("MousePointer"));
}

// A picture of none takes the resize path, region plus repaint, and emits nothing; any other
// picture repaints and notifies Picture and MaskColor.
void VxButton::setPicture(const vx::Picture &picture) {
    d_->properties.picture = picture;
    if (picture.isNone()) {
        d_->resize();
        return;
    }
    RedrawButton();
    emit propertyChanged(QStringLiteral("Picture"));
    emit propertyChanged(QStringLiteral("MaskColor"));
}

// Without a picture the alignment has no visible effect, so only the notification happens.
void VxButton::setPictureAlign(int align) {
    d_->properties.pictureAlign = align;
    if (!d_->properties.picture.isNone())
        RedrawButton();
    emit propertyChanged(QStringLiteral("PictureAlign"));
}

void VxButton::setShowFocusRect(bool show) {
    d_->properties.showFocusRect = show;
    emit propertyChanged(QStringLiteral("ShowFocusRect"));
}

// As with PictureAlign, a repaint is only needed when there is a picture to mask.
void VxButton::setUseMaskColor(bool use) {
    d_->properties.useMaskColor = use;
    if (!d_->properties.picture.isNone())
        RedrawButton();
    emit propertyChanged(QStringLiteral("UseMaskColor"));
}

void VxButton::setButtonStyleName(ButtonStyles::ButtonStyle style) {
    const QMetaEnum names = QMetaEnum::fromType<ButtonStyles::ButtonStyle>();
    // valueToKey returns null for any integer that no enumerator carries, such as the -1 from an
    // unknown name.
    if (!names.valueToKey(static_cast<int>(style))) {
        qWarning().noquote() << QStringLiteral("vxbutton %1: ButtonStyle %2 refused: it names none "
                                               "of the fifteen styles; it stays %3")
                                    .arg(objectName())
                                    .arg(static_cast<int>(style))
                                    .arg(d_->properties.buttonStyle);
        return;
    }
    setButtonStyle(static_cast<int>(style));
}

QColor VxButton::backQColor() const { return translatedQColor(d_->properties.backColor); }
// An invalid QColor is refused. A valid one is stored as plain RGB, so a system colour set this
// way no longer follows the system.
void VxButton::setBackQColor(const QColor &color) {
    if (d_->acceptColor(QStringLiteral("BackColor"), color))
        setBackColor(toOleColor(color));
}
QColor VxButton::foreQColor() const { return translatedQColor(d_->properties.foreColor); }
void VxButton::setForeQColor(const QColor &color) {
    if (d_->acceptColor(QStringLiteral("ForeColor"), color))
        setForeColor(toOleColor(color));
}
QColor VxButton::maskQColor() const { return translatedQColor(d_->properties.maskColor); }
void VxButton::setMaskQColor(const QColor &color) {
    if (d_->acceptColor(QStringLiteral("MaskColor"), color))
        setMaskColor(toOleColor(color));
}

void VxButton::setPicturePixmap(const QPixmap &pixmap) {
    const QImage image = pixmap.toImage();
    setPicture({image, image.hasAlphaChannel() ? PictureKind::Icon : PictureKind::Bitmap});
}

// The assignment slices: only the ButtonLook part of the state is replaced, and the fields
// ButtonState adds, such as the client size, stay.
void VxButton::setLook(const ButtonLook &look) {
    static_cast<ButtonLook &>(d_->state) = look;
    RedrawButton();
}

// copy() detaches the result, so the caller's image never shares pixel data with the retained
// surface.
QImage VxButton::surface() const { return d_->surface->image().copy(); }

void VxButton::paintEvent(QPaintEvent *) {
    // Moved to a screen of another pixel density: painted again at its resolution first.
    if (d_->surface->scale() != d_->paintScale())
        RedrawButton();
    QPainter painter(this);
    // With a fractional ratio such as 1.5, the surface is rendered at scale 2 and drawn down, so
    // smooth scaling is turned on.
    if (devicePixelRatioF() != d_->surface->scale())
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(0, 0, d_->surface->image());
}

// The surface must take the new size and scale before resize() redraws into it.
void VxButton::resizeEvent(QResizeEvent *) {
    d_->surface->resize(width(), height(), d_->paintScale());
    d_->resize();
}

// Only validity is checked; any valid colour, whatever its alpha, is accepted.
bool VxButtonPrivate::acceptColor(const QString &property, const QColor &color) const {
    if (color.isValid())
        return true;
    qWarning().noquote() << QStringLiteral("vxbutton %1: %2 refused: not a valid colour; it stays "
                                           "as it was")
                                .arg(q.objectName(), property);
    return false;
}

// For example, 1.25 gives 2, 2.0000001 gives 2, and a ratio below 1 still gives 1.
int VxButtonPrivate::paintScale() const {
    // A ratio a rounding error above a whole number counts as that number.
    return std::max(1, static_cast<int>(std::ceil(q.devicePixelRatioF() - 1e-6)));
}

// A row without a back colour leaves BackColor alone; ForeColor and ShowFocusRect are always taken
// from the row.
void VxButtonPrivate::applyStyleColors() {
    const StyleRow &style = StyleRowFor(properties.buttonStyle);
    if (style.backColor)
        properties.backColor = TranslateColor(*style.backColor);
    properties.foreColor = TranslateColor(style.foreColor);
    properties.showFocusRect = style.showFocusRect;
}

// A held shortcut is released before the new grab so at most one id is held at a time, and 0 means
// none is held. A caption without "&" leaves none.
void VxButtonPrivate::setAccessKeys() {
    accessKeys = accessKeysFor(properties.caption);
    if (accessKeyShortcut != 0)
        q.releaseShortcut(accessKeyShortcut);
    accessKeyShortcut = 0;
    if (accessKeys.isEmpty())
        return;
    accessKeyShortcut = q.grabShortcut(accessKeySequence(accessKeys));
}

void VxButtonPrivate::resize() {
    // No size below the widget's minimum size reaches here.
    setButtonRegion();
    q.RedrawButton();
}

// isDefault and the accessibility announcement are refreshed on every ambient change, even when no
// repaint follows.
void VxButtonPrivate::ambientChanged(const QString &name) {
    state.isDefault = site->displayAsDefault();
    announceAccessibleChanges();
    // Exact names: the control keeps its own BackColor and only redraws against the new one.
    if (properties.enabled && !state.mouseInside &&
        (name == QLatin1String("DisplayAsDefault") || name == QLatin1String("BackColor")))
        q.RedrawButton();
}

void VxButtonPrivate::takeClientSize() {
    state.clientWidth = q.width();
    state.clientHeight = q.height();
}

// Works on a copy of the palette and sets it back, changing only WindowText.
void VxButtonPrivate::setSurfaceTextColor(OleColor color) {
    const OleColor rgbValue = TranslateColor(color);
    if (rgbValue < 0)
        return; // a colour without RGB leaves the text colour as it was
    QPalette textPalette = q.palette();
    textPalette.setColor(QPalette::WindowText, toQColor(rgbValue));
    q.setPalette(textPalette);
}

// When pointerCursor yields no cursor, unsetCursor lets the widget show its parent's cursor.
void VxButtonPrivate::applyMousePointer() {
    if (const auto cursor = pointerCursor(properties.mousePointer, properties.mouseIcon))
        q.setCursor(*cursor);
    else
        q.unsetCursor();
}

} // namespace vx
