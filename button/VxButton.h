#pragma once

#include "ButtonState.h"
#include "ControlSite.h"
#include "MessageInterception.h"
#include "Picture.h"
#include "paint/Colors.h"
#include "paint/Surface.h"

#include <QFont>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

namespace vx {

class PropertyBag;

// vxbutton: an owner-drawn push button with fifteen styles (`ButtonStyle`), a check-box mode,
// a caption with an access key and a picture with a mask colour.
//
// Life cycle: construct, then either initNew() (the control is placed for the first time) or
// load() (it is created from saved properties); save() when the container keeps the form.
// The container's ambient properties come from site(): by default a ParentSite, for which the
// parent widget is the container.
//
// Properties keep the given names; each setter runs its effects in a fixed order (store,
// style colours, region, repaint, change notification) and announces the change through
// propertyChanged(name). No setter checks ranges, except that `MousePointer` must fit in
// 16 bits.
//
// The look lives in a retained surface (an RGB32 image the size of the widget) that only the
// repaint changes; paintEvent shows it.
//
// Input: mouse, keys, focus and the access key (QEvent::Shortcut, also Enter and Esc when the
// container routes them, see ParentSite) each go to one handler that sets the flags and the
// drawing state, repaints and raises the control's events. Once loaded in a running program,
// the control also intercepts its own window and its form's window to learn of the pointer's
// entry and leave and of the form's activation (zSubclass_Proc). Every handler stops at once
// when a form's handler of a raised event has deleted the control. MouseEnter and MouseLeave
// are raised inside Qt's delivery of hover events to the control: their handlers delete it
// with deleteLater(), as Qt asks of any event filter.
class VxButton : public QWidget {
    Q_OBJECT

public:
    explicit VxButton(QWidget *parent = nullptr);
    ~VxButton() override;

    // A new instance: Caption from the ambient display name, font "Tahoma", style 0 with its
    // colours. Does not repaint; the first resize does.
    void initNew();
    // Takes the saved properties, key by key in a fixed order, then resizes (region and
    // repaint). A value of the wrong type throws PropertyError naming its key; what was taken
    // before it stays, and nothing after it runs.
    void load(const PropertyBag &bag);
    // Writes every property with its default into the bag; the bag leaves default values out.
    void save(PropertyBag &bag) const;

    ControlSite &site() const { return *site_; }
    void setSite(std::unique_ptr<ControlSite> site);

    // A modal information box naming the control.
    void About();

    // Called by the interception after the control's window has handled a mouse move (uMsg
    // MouseMove: the first one after an entry draws the control Hot and raises MouseEnter) or
    // the pointer's leave (Leave), and after the form's window has handled its activation
    // (WindowActivate, WindowDeactivate). It never handles an event itself: bHandled stays
    // false.
    void zSubclass_Proc(bool bBefore, bool &bHandled, QWidget *lng_hWnd, QEvent::Type uMsg);

    // Fill colour of the face (0x00BBGGRR or a system colour 0x800000nn). New: the style's.
    OleColor BackColor() const { return backColor_; }
    void setBackColor(OleColor New_BackColor);
    // Any 32-bit value; 0 to 14 have painters. Sets BackColor, ForeColor and ShowFocusRect to
    // the style's. New: 0 (Classic).
    int ButtonStyle() const { return buttonStyle_; }
    void setButtonStyle(int New_ButtonStyle);
    // "&" marks the access key. New: the ambient display name.
    QString Caption() const { return caption_; }
    void setCaption(const QString &New_Caption);
    // 0 left, 1 centre, 2 right. New: 1.
    int CaptionAlign() const { return captionAlign_; }
    void setCaptionAlign(int New_CaptionAlign);
    // Clicks toggle Value; a true Value draws the button pressed. New: false.
    bool CheckBoxMode() const { return checkBoxMode_; }
    void setCheckBoxMode(bool New_CheckBoxMode);
    // Only taken in check-box mode; otherwise setting it just redraws the button Normal.
    bool Value() const { return value_; }
    void setValue(bool New_Value);
    // The property, mirrored to the widget's enabled state. It hides QWidget::setEnabled on
    // purpose: disabling the widget alone (through a QWidget pointer, or a disabled parent)
    // leaves the property as it is. New: true.
    bool Enabled() const { return enabled_; }
    void setEnabled(bool New_Enabled);
    // The widget's font. Like setEnabled, setFont is the property's setter (repaint, notify);
    // QWidget::setFont alone only gives the font to the widget. New: the ambient font as
    // "Tahoma".
    QFont Font() const { return font(); }
    void setFont(const QFont &New_Font);
    // Caption colour. New: the style's.
    OleColor ForeColor() const { return foreColor_; }
    void setForeColor(OleColor New_ForeColor);
    // The host window: the widget itself.
    QWidget *hwnd() { return this; }
    // Picture pixels of this colour stay transparent when UseMaskColor is set. New: 0xE0E0E0.
    OleColor MaskColor() const { return maskColor_; }
    void setMaskColor(OleColor New_MaskColor);
    // Setting an icon selects the custom pointer (99); none selects the default (0).
    vx::Picture MouseIcon() const { return mouseIcon_; }
    void setMouseIcon(const vx::Picture &New_Icon);
    // 0 default, 1 to 15 standard shapes, 99 custom from MouseIcon. A value outside
    // -32768..32767 throws PropertyError and changes nothing. New: 0.
    int MousePointer() const { return mousePointer_; }
    void setMousePointer(int New_Cursor);
    // New: none.
    vx::Picture Picture() const { return picture_; }
    void setPicture(const vx::Picture &New_Picture);
    // Nine positions, 0 to 8. New: 1.
    int PictureAlign() const { return pictureAlign_; }
    void setPictureAlign(int New_PictureAlign);
    // Whether the focus rectangle is drawn; shows at the next repaint. New: the style's.
    bool ShowFocusRect() const { return showFocusRect_; }
    void setShowFocusRect(bool New_ShowFocusRect);
    // New: true.
    bool UseMaskColor() const { return useMaskColor_; }
    void setUseMaskColor(bool New_UseMaskColor);

    // The surface's size in pixels.
    float ScaleWidth() const { return static_cast<float>(width()); }
    float ScaleHeight() const { return static_cast<float>(height()); }

    // The host's access keys: the lower-case character that the caption's "&" mnemonic marks,
    // or "" (see AccessKeysFor). Alt with that key reaches the control as QEvent::Shortcut.
    QString AccessKeys() const { return accessKeys_; }

    // Flags, drawing state and client size, shared with input handling and painting.
    const ButtonState &state() const { return state_; }
    ButtonState &state() { return state_; }
    // A copy of the retained surface.
    QImage surface() const { return surface_.image().copy(); }
    // The one repaint of the control, from its properties, flags and drawing state (public so
    // that a tool can paint a control in a state it sets).
    void RedrawButton();

    // The smallest width and height: 220 twips at 15 twips to the pixel is 14.67 pixels, and
    // 15 is the smallest whole number of pixels that reaches it.
    static constexpr int kMinimumExtent = 15;

signals:
    // A property changed, by its name ("UseMaskColor", ...): the container marks its form
    // as modified.
    void propertyChanged(const QString &name);
    // The surface was redrawn; the window region was set.
    void redrawn();
    void regionChanged();

    // The control's events. Button: 1 left, 2 right, 4 middle; Shift: 1 Shift, 2 Ctrl,
    // 4 Alt; X and Y in pixels.
    void Click();
    void DblClick();
    void MouseEnter();
    void MouseLeave();
    void MouseMove(qint16 Button, qint16 Shift, float X, float Y);
    void MouseUp(qint16 Button, qint16 Shift, float X, float Y);
    void MouseDown(qint16 Button, qint16 Shift, float X, float Y);
    void KeyDown(qint16 KeyCode, qint16 Shift);
    void KeyUp(qint16 KeyCode, qint16 Shift);
    void KeyPress(qint16 KeyAscii);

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
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void ApplyStyleColors();
    void SetButtonRegion();
    void SetAccessKeys();
    // The host reported a size change (also run by load, ForeColor and a cleared Picture).
    void Resize();
    void AmbientChanged(const QString &name);

    // The handlers of the control's input; Button, shift, x and Y as in the events.
    void HandleMouseDown(qint16 Button, qint16 shift, float x, float Y);
    void HandleMouseMove(qint16 Button, qint16 shift, float x, float Y, QPoint pointer);
    void HandleMouseUp(qint16 Button, qint16 shift, float x, float Y);
    void HandleDblClick();
    // A repeat is a key held down; Space toggles Value once per press.
    void HandleKeyDown(qint16 KeyCode, qint16 shift, bool repeat);
    void HandleKeyUp(qint16 KeyCode, qint16 shift);
    void HandleAccessKey(int KeyAscii);
    void HandleGotFocus();
    void HandleLostFocus();

    // Hover tracking and activation: the control's window and its form's window.
    void SetUpInterception();
    void captureMouse();
    void releaseCapture();

    // Emits an event of the control; false when a handler of it deleted the control.
    template <typename... Args, typename... Values>
    bool raiseEvent(void (VxButton::*event)(Args...), Values... values) {
        const QPointer<VxButton> alive(this);
        (this->*event)(values...);
        return !alive.isNull();
    }

    void takeClientSize();
    void setSurfaceTextColor(OleColor color);
    void setSurfacePointer(int code);
    void applyMousePointer();

    ButtonState state_;
    OleColor backColor_ = 0;
    int buttonStyle_ = 0;
    QString caption_;
    int captionAlign_ = 0;
    bool checkBoxMode_ = false;
    bool value_ = false;
    bool enabled_ = false;
    OleColor foreColor_ = 0;
    OleColor maskColor_ = 0;
    vx::Picture mouseIcon_;
    qint16 mousePointer_ = 0;
    vx::Picture picture_;
    int pictureAlign_ = 0;
    bool showFocusRect_ = false;
    bool useMaskColor_ = false;
    QString accessKeys_;
    int accessKeyShortcut_ = 0; // Qt's id of the grabbed Alt+key, 0 for none

    Surface surface_;
    std::unique_ptr<ControlSite> site_;

    struct MouseArgs {
        qint16 Button = 0;
        qint16 shift = 0;
        float x = 0;
        float Y = 0;
    };
    MouseArgs savedMouseDown_;         // replayed by a double click
    bool swallowSpaceRelease_ = false; // Alt+Space is the window menu's key, up and down
    QPointer<QWidget> parentWindow_;   // the form, as of loading
    std::unique_ptr<MessageInterception> interception_;
};

} // namespace vx
