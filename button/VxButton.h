#pragma once

#include "ControlSite.h"
#include "paint/ButtonProperties.h"
#include "paint/ButtonState.h"
#include "styles/ButtonStyle.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <memory>
// No longer needed here, but programs built against this header may rely on them.
#include <QEvent>
#include <QPointer>

namespace vx {

class PropertyBag;
class VxButtonPrivate;

// vxbutton: an owner-drawn push button with fifteen styles (`ButtonStyle`), a check-box mode,
// a caption with an access key and a picture with a mask colour.
//
// Life cycle: construct, then either initNew() (the control is placed for the first time) or
// load() (it is created from saved properties); save() when the container keeps the form.
// The container's ambient properties come from site(): by default a ParentSite, for which the
// parent widget is the container.
//
// Properties have capitalised names (`BackColor`, ...); each setter runs its effects in a fixed
// order (store, style colours, region, repaint, change notification) and announces the change
// through propertyChanged(name). No setter checks ranges, except that `MousePointer` must fit in 16
// bits. No setter throws.
//
// The look lives in a retained surface (an RGB32 image the size of the widget) that only the
// repaint changes; paintEvent shows it.
//
// Input: mouse, keys, focus and the access key (QEvent::Shortcut, also Enter and Esc when the
// container routes them, see ParentSite) each go to one handler that sets the flags and the
// drawing state, repaints and raises the control's events. A point is on the button when it
// lies strictly inside the client rectangle and inside the window region: only there does a
// press draw Pressed, the pointer count as inside, and a release click. Once loaded in a
// running program, the control also intercepts its own window and its form's window to learn
// of the pointer's entry and leave and of the form's activation. Every handler stops at once
// when a form's handler of a raised event has deleted the control. MouseEnter and MouseLeave
// are raised inside Qt's delivery of hover events to the control: their handlers delete it
// with deleteLater(), as Qt asks of any event filter.
//
// Qt's property system (Designer, QUiLoader, style sheets' qproperty-) sees the properties
// under the same names; there the colours are QColors (a system colour reads as its RGB),
// the style is the enum ButtonStyles::ButtonStyle and the picture a QPixmap (an icon when it
// has an alpha channel).
//
// The control's state and its private helpers live in VxButtonPrivate (VxButtonPrivate.h, not
// installed): a program built against this header does not depend on them.
class VxButton : public QWidget {
    Q_OBJECT
    Q_PROPERTY(
        vx::ButtonStyles::ButtonStyle ButtonStyle READ buttonStyleName WRITE setButtonStyleName)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(int CaptionAlign READ CaptionAlign WRITE setCaptionAlign)
    Q_PROPERTY(QColor BackColor READ backQColor WRITE setBackQColor)
    Q_PROPERTY(QColor ForeColor READ foreQColor WRITE setForeQColor)
    Q_PROPERTY(QFont Font READ Font WRITE setFont)
    Q_PROPERTY(bool CheckBoxMode READ CheckBoxMode WRITE setCheckBoxMode)
    Q_PROPERTY(bool Value READ Value WRITE setValue)
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabled)
    Q_PROPERTY(QPixmap Picture READ picturePixmap WRITE setPicturePixmap)
    Q_PROPERTY(int PictureAlign READ PictureAlign WRITE setPictureAlign)
    Q_PROPERTY(QColor MaskColor READ maskQColor WRITE setMaskQColor)
    Q_PROPERTY(bool UseMaskColor READ UseMaskColor WRITE setUseMaskColor)
    Q_PROPERTY(bool ShowFocusRect READ ShowFocusRect WRITE setShowFocusRect)
    Q_PROPERTY(int MousePointer READ MousePointer WRITE setMousePointer)

public:
    explicit VxButton(QWidget *parent = nullptr);
    ~VxButton() override;

    // A new instance: Caption from the ambient display name, font "Tahoma", style 0 with its
    // colours. Does not repaint; the first resize does.
    void initNew();
    // Takes the saved properties, key by key in a fixed order, then resizes (region and
    // repaint). A value of the wrong type, or a `MousePointer` outside 16 bits, throws
    // PropertyError naming its key; what was taken before it stays, and nothing after it runs.
    void load(const PropertyBag &bag);
    // Writes every property with its default into the bag; the bag leaves default values out.
    void save(PropertyBag &bag) const;

    ControlSite &site() const;
    void setSite(std::unique_ptr<ControlSite> site);

    // A modal information box naming the control.
    void About();
    // Clicks as the access key does: in check-box mode toggles Value, then raises Click.
    // Nothing when the Enabled property is false. Assistive tools press the button through it.
    void click();

    // Fill colour of the face (0x00BBGGRR or a system colour 0x800000nn). New: the style's.
    OleColor BackColor() const;
    void setBackColor(OleColor color);
    // Any 32-bit value; 0 to 14 have painters. Sets BackColor, ForeColor and ShowFocusRect to
    // the style's. New: 0 (Classic).
    int ButtonStyle() const;
    void setButtonStyle(int style);
    // "&" marks the access key. New: the ambient display name.
    QString Caption() const;
    void setCaption(const QString &caption);
    // 0 left, 1 centre, 2 right. New: 1.
    int CaptionAlign() const;
    void setCaptionAlign(int align);
    // Clicks toggle Value; a true Value draws the button pressed. New: false.
    bool CheckBoxMode() const;
    void setCheckBoxMode(bool on);
    // Only taken in check-box mode; otherwise setting it just redraws the button Normal.
    bool Value() const;
    void setValue(bool value);
    // The property, mirrored to the widget's enabled state. It hides QWidget::setEnabled on
    // purpose: disabling the widget alone (through a QWidget pointer, or a disabled parent)
    // leaves the property as it is. New: true.
    bool Enabled() const;
    void setEnabled(bool enabled);
    // The widget's font. Like setEnabled, setFont is the property's setter (repaint, notify);
    // QWidget::setFont alone only gives the font to the widget. New: the ambient font as
    // "Tahoma".
    QFont Font() const { return font(); }
    void setFont(const QFont &font);
    // Caption colour. New: the style's.
    OleColor ForeColor() const;
    void setForeColor(OleColor color);
    // Picture pixels of this colour stay transparent when UseMaskColor is set. New: 0xE0E0E0.
    OleColor MaskColor() const;
    void setMaskColor(OleColor color);
    // Setting an icon selects the custom pointer (99); none selects the default (0).
    vx::Picture MouseIcon() const;
    void setMouseIcon(const vx::Picture &icon);
    // 0 default, 1 to 15 standard shapes, 99 custom from MouseIcon. A value outside
    // -32768..32767 is refused with a warning and changes nothing. New: 0.
    int MousePointer() const;
    void setMousePointer(int pointer);
    // New: none.
    vx::Picture Picture() const;
    void setPicture(const vx::Picture &picture);
    // Nine positions, 0 to 8. New: 1.
    int PictureAlign() const;
    void setPictureAlign(int align);
    // Whether the focus rectangle is drawn; shows at the next repaint. New: the style's.
    bool ShowFocusRect() const;
    void setShowFocusRect(bool show);
    // New: true.
    bool UseMaskColor() const;
    void setUseMaskColor(bool use);

    // The properties as Qt's property system sees them (see the class comment).
    ButtonStyles::ButtonStyle buttonStyleName() const;
    // Only the fifteen named styles: any other value (a .ui file's unknown name arrives as -1)
    // is refused with a warning and changes nothing.
    void setButtonStyleName(ButtonStyles::ButtonStyle style);
    QColor backQColor() const;
    void setBackQColor(const QColor &color);
    QColor foreQColor() const;
    void setForeQColor(const QColor &color);
    QColor maskQColor() const;
    void setMaskQColor(const QColor &color);
    QPixmap picturePixmap() const;
    void setPicturePixmap(const QPixmap &pixmap);

    // The surface's size in pixels.
    float ScaleWidth() const { return static_cast<float>(width()); }
    float ScaleHeight() const { return static_cast<float>(height()); }

    // The access keys: the lower-case character that the caption's "&" mnemonic marks, or ""
    // (see accessKeysFor). Alt with that key reaches the control as QEvent::Shortcut.
    QString AccessKeys() const;

    // Flags, drawing state and client size, as input, activation and the last repaint left
    // them.
    const ButtonState &state() const;
    // Shows the control in a look no input has led to (for tools that picture a state): takes
    // its drawing state and flags and repaints. The next input or activation moves on from it.
    void setLook(const ButtonLook &look);
    // A copy of the retained surface, in device pixels (its device pixel ratio is the scale).
    QImage surface() const;
    // The one repaint of the control, from its properties, flags and drawing state. A control
    // hidden by its container (setVisible(false), hide()) is repainted when it is shown again;
    // until then its surface, its region and what the painter writes back (the drawing state,
    // the client size, the caption focus rectangle, ForeColor) stay those of its last repaint.
    void RedrawButton();

    // The smallest width and height, in pixels.
    static constexpr int kMinimumExtent = 15;

signals:
    // A property changed, by its name ("UseMaskColor", ...): the container marks its form
    // as modified.
    void propertyChanged(const QString &name);
    // The surface was redrawn; the window region was set.
    void redrawn();
    void regionChanged();

    // The control's events. button: 1 left, 2 right, 4 middle; shift: 1 Shift, 2 Ctrl,
    // 4 Alt; x and y in pixels.
    void Click();
    void DblClick();
    void MouseEnter();
    void MouseLeave();
    void MouseMove(qint16 button, qint16 shift, float x, float y);
    void MouseUp(qint16 button, qint16 shift, float x, float y);
    void MouseDown(qint16 button, qint16 shift, float x, float y);
    void KeyDown(qint16 keyCode, qint16 shift);
    void KeyUp(qint16 keyCode, qint16 shift);
    void KeyPress(qint16 keyAscii);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // For VxButtonPrivate::get and the helpers' calls of protected members (focusNextPrevChild).
    friend class VxButtonPrivate;
    // Made once with the control: a repaint allocates nothing for it.
    std::unique_ptr<VxButtonPrivate> d_;
};

} // namespace vx
