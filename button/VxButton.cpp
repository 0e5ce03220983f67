#include "VxButton.h"

#include "AccessKeys.h"
#include "MousePointer.h"
#include "ParentSite.h"
#include "PropertyBag.h"
#include "PropertyError.h"
#include "StyleColors.h"

#include <QKeySequence>
#include <QMessageBox>
#include <QPainter>
#include <QStringList>
#include <limits>

namespace vx {

namespace {

QColor toQColor(OleColor rgbValue) {
    return QColor(redOf(rgbValue), greenOf(rgbValue), blueOf(rgbValue));
}

OleColor buttonFace() { return TranslateColor(systemColor(COLOR_BTNFACE)); }
OleColor buttonText() { return TranslateColor(systemColor(COLOR_BTNTEXT)); }

constexpr OleColor kDefaultMaskColor = 0xE0E0E0;

} // namespace

VxButton::VxButton(QWidget *parent) : QWidget(parent) {
    // Text always goes out as Unicode here, which is what the NT path stands for.
    state_.ntPlatform = -1;
    setMinimumSize(kMinimumExtent, kMinimumExtent);
    // paintEvent copies the whole surface; nothing needs erasing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Focus by tab and by click; every mouse move, held button or not.
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setSite(std::make_unique<ParentSite>(*this));
}

VxButton::~VxButton() = default;

void VxButton::setSite(std::unique_ptr<ControlSite> site) {
    site_ = std::move(site);
    connect(site_.get(), &ControlSite::ambientChanged, this, &VxButton::AmbientChanged);
}

void VxButton::initNew() {
    showFocusRect_ = true;
    enabled_ = true; // the property only: the widget keeps its own state
    buttonStyle_ = 0;
    caption_ = site_->displayName();
    QFont tahoma = font();
    tahoma.setFamily(QStringLiteral("Tahoma"));
    QWidget::setFont(tahoma);
    pictureAlign_ = 1;
    captionAlign_ = 1;
    useMaskColor_ = true;
    maskColor_ = kDefaultMaskColor;
    takeClientSize();
    ApplyStyleColors();
}

void VxButton::load(const PropertyBag &bag) {
    buttonStyle_ = bag.readInt(QStringLiteral("ButtonStyle"), 1);
    showFocusRect_ = bag.readBool(QStringLiteral("ShowFocusRect"), false);
    QWidget::setFont(bag.readFont(QStringLiteral("Font"), site_->font()));
    backColor_ = bag.readInt(QStringLiteral("BackColor"), buttonFace());
    enabled_ = bag.readBool(QStringLiteral("Enabled"), true);
    // Not "vxbutton1": a caption equal to the saving default is left out and comes back so.
    caption_ = bag.readString(QStringLiteral("Caption"), QStringLiteral("vxbutton"));
    value_ = bag.readBool(QStringLiteral("Value"), false);
    setSurfacePointer(bag.readInt(QStringLiteral("MousePointer"), kDefaultPointer));
    mouseIcon_ = bag.readPicture(QStringLiteral("MouseIcon"), {});
    applyMousePointer();
    picture_ = bag.readPicture(QStringLiteral("Picture"), {});
    maskColor_ = bag.readInt(QStringLiteral("MaskColor"), kDefaultMaskColor);
    useMaskColor_ = bag.readBool(QStringLiteral("UseMaskCOlor"), false);
    checkBoxMode_ = bag.readBool(QStringLiteral("CheckBoxMode"), false);
    pictureAlign_ = bag.readInt(QStringLiteral("PictureAlign"), 1);
    captionAlign_ = bag.readInt(QStringLiteral("CaptionAlign"), 1);
    foreColor_ = bag.readInt(QStringLiteral("ForeColor"), buttonText());
    setSurfaceTextColor(foreColor_);
    QWidget::setEnabled(enabled_);
    SetAccessKeys();
    takeClientSize();
    parentWindow_ = window();
    Resize();
    // A form designer shows the control without hover tracking.
    if (site_->userMode())
        SetUpInterception();
}

void VxButton::save(PropertyBag &bag) const {
    bag.writeInt(QStringLiteral("ButtonStyle"), buttonStyle_, 1);
    bag.writeBool(QStringLiteral("ShowFocusRect"), showFocusRect_, false);
    bag.writeBool(QStringLiteral("Enabled"), enabled_, true);
    bag.writeFont(QStringLiteral("Font"), font(), site_->font());
    bag.writeInt(QStringLiteral("BackColor"), backColor_, buttonFace());
    bag.writeString(QStringLiteral("Caption"), caption_, QStringLiteral("vxbutton1"));
    bag.writeInt(QStringLiteral("ForeColor"), foreColor_, buttonText());
    bag.writeBool(QStringLiteral("CheckBoxMode"), checkBoxMode_, false);
    bag.writeBool(QStringLiteral("Value"), value_, false);
    bag.writeInt(QStringLiteral("MousePointer"), mousePointer_, kDefaultPointer);
    bag.writePicture(QStringLiteral("MouseIcon"), mouseIcon_, {});
    bag.writePicture(QStringLiteral("Picture"), picture_, {});
    bag.writeInt(QStringLiteral("PictureAlign"), pictureAlign_, 1);
    // The key is spelt so in every saved form; the notification says "UseMaskColor".
    bag.writeBool(QStringLiteral("UseMaskCOlor"), useMaskColor_, false);
    bag.writeInt(QStringLiteral("MaskColor"), maskColor_, kDefaultMaskColor);
    bag.writeInt(QStringLiteral("CaptionAlign"), captionAlign_, 1);
}

void VxButton::About() {
    const QStringList lines = {QStringLiteral("VXButton"),
                               QStringLiteral("A Multistyle Button Control"), QString(),
                               QStringLiteral("Drawn pixel by pixel for the server console")};
    QMessageBox box(QMessageBox::Information, QStringLiteral("About"),
                    lines.join(QStringLiteral("\r\n")), QMessageBox::Ok, this);
    box.exec();
}

void VxButton::setBackColor(OleColor New_BackColor) {
    backColor_ = New_BackColor;
    RedrawButton();
    emit propertyChanged(QStringLiteral("BackColor"));
}

void VxButton::setButtonStyle(int New_ButtonStyle) {
    buttonStyle_ = New_ButtonStyle;
    ApplyStyleColors();
    SetButtonRegion();
    RedrawButton();
    emit propertyChanged(QStringLiteral("ButtonStyle"));
}

void VxButton::setCaption(const QString &New_Caption) {
    caption_ = New_Caption;
    SetAccessKeys();
    RedrawButton();
    emit propertyChanged(QStringLiteral("Caption"));
}

void VxButton::setCaptionAlign(int New_CaptionAlign) {
    captionAlign_ = New_CaptionAlign;
    RedrawButton();
    emit propertyChanged(QStringLiteral("CaptionAlign"));
}

void VxButton::setCheckBoxMode(bool New_CheckBoxMode) {
    checkBoxMode_ = New_CheckBoxMode;
    if (!New_CheckBoxMode)
        state_.drawingState = DrawingState::Normal; // Value itself stays as it is
    RedrawButton();
    emit propertyChanged(QStringLiteral("Value"));
    emit propertyChanged(QStringLiteral("CheckBoxMode"));
}

void VxButton::setValue(bool New_Value) {
    if (!checkBoxMode_) {
        state_.drawingState = DrawingState::Normal;
        RedrawButton();
        return;
    }
    value_ = New_Value;
    if (!New_Value)
        state_.drawingState = DrawingState::Normal;
    RedrawButton();
    emit propertyChanged(QStringLiteral("Value"));
}

void VxButton::setEnabled(bool New_Enabled) {
    enabled_ = New_Enabled;
    QWidget::setEnabled(New_Enabled);
    RedrawButton();
    emit propertyChanged(QStringLiteral("Enabled"));
}

void VxButton::setFont(const QFont &New_Font) {
    QWidget::setFont(New_Font);
    update();
    RedrawButton();
    emit propertyChanged(QStringLiteral("Font"));
}

void VxButton::setForeColor(OleColor New_ForeColor) {
    foreColor_ = New_ForeColor;
    setSurfaceTextColor(New_ForeColor);
    Resize();
    emit propertyChanged(QStringLiteral("ForeColor"));
}

void VxButton::setMaskColor(OleColor New_MaskColor) {
    maskColor_ = New_MaskColor;
    RedrawButton();
    emit propertyChanged(QStringLiteral("MaskColor"));
}

void VxButton::setMouseIcon(const vx::Picture &New_Icon) {
    mouseIcon_ = New_Icon;
    mousePointer_ = New_Icon.isNone() ? kDefaultPointer : kCustomPointer;
    applyMousePointer();
    emit propertyChanged(QStringLiteral("MouseIcon"));
}

void VxButton::setMousePointer(int New_Cursor) {
    setSurfacePointer(New_Cursor);
    emit propertyChanged(QStringLiteral("MousePointer"));
}

void VxButton::setPicture(const vx::Picture &New_Picture) {
    picture_ = New_Picture;
    if (New_Picture.isNone()) {
        Resize();
        return;
    }
    RedrawButton();
    emit propertyChanged(QStringLiteral("Picture"));
    emit propertyChanged(QStringLiteral("MaskColor"));
}

void VxButton::setPictureAlign(int New_PictureAlign) {
    pictureAlign_ = New_PictureAlign;
    if (!picture_.isNone())
        RedrawButton();
    emit propertyChanged(QStringLiteral("PictureAlign"));
}

void VxButton::setShowFocusRect(bool New_ShowFocusRect) {
    showFocusRect_ = New_ShowFocusRect;
    emit propertyChanged(QStringLiteral("ShowFocusRect"));
}

void VxButton::setUseMaskColor(bool New_UseMaskColor) {
    useMaskColor_ = New_UseMaskColor;
    if (!picture_.isNone())
        RedrawButton();
    emit propertyChanged(QStringLiteral("UseMaskColor"));
}

void VxButton::paintEvent(QPaintEvent *) { QPainter(this).drawImage(0, 0, surface_.image()); }

void VxButton::resizeEvent(QResizeEvent *) {
    surface_.resize(width(), height());
    Resize();
}

void VxButton::ApplyStyleColors() {
    const StyleColors colors = styleColors(buttonStyle_);
    if (colors.backColor)
        backColor_ = TranslateColor(*colors.backColor);
    foreColor_ = TranslateColor(colors.foreColor);
    showFocusRect_ = colors.showFocusRect;
}

void VxButton::SetAccessKeys() {
    accessKeys_ = AccessKeysFor(caption_);
    if (accessKeyShortcut_ != 0)
        releaseShortcut(accessKeyShortcut_);
    accessKeyShortcut_ = 0;
    if (accessKeys_.isEmpty())
        return;
    // Qt's keys for characters are their upper-case code points (Qt::Key_S for "s").
    const auto key = static_cast<Qt::Key>(accessKeys_.at(0).toUpper().unicode());
    accessKeyShortcut_ = grabShortcut(QKeySequence(QKeyCombination(Qt::AltModifier, key)));
}

void VxButton::Resize() {
    // The floor of 220 twips is the widget's minimum size: no size below it reaches here.
    SetButtonRegion();
    RedrawButton();
}

void VxButton::AmbientChanged(const QString &name) {
    state_.isDefault = site_->displayAsDefault();
    // Exact names: the control keeps its own BackColor and only redraws against the new one.
    if (enabled_ && !state_.mouseInside &&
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

void VxButton::setSurfacePointer(int code) {
    if (code < std::numeric_limits<qint16>::min() || code > std::numeric_limits<qint16>::max())
        throw PropertyError(QStringLiteral("MousePointer"),
                            QStringLiteral("%1 does not fit in 16 bits (overflow)").arg(code));
    mousePointer_ = static_cast<qint16>(code);
    applyMousePointer();
}

void VxButton::applyMousePointer() {
    if (const auto cursor = pointerCursor(mousePointer_, mouseIcon_))
        setCursor(*cursor);
    else
        unsetCursor();
}

} // namespace vx
