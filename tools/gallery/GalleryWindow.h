#pragma once

#include <QList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace vx {

class ColorButton;
class VxButton;

// vxbutton-gallery's window: every ButtonStyle in a row of real VxButtons, so that a person
// choosing a style can compare them at a glance. Four columns hold a look still (Normal, Hot,
// Pressed, focused); the others are live: a push button, a check box (checked to begin
// with), a disabled button and one with a picture. Controls above the rows change, for every
// button: BackColor (each style's own, or one colour for all), the container's colour, the
// caption, both alignments, the size, and whether every style shows its focus rectangle.
class GalleryWindow : public QWidget {
    Q_OBJECT

public:
    explicit GalleryWindow(QWidget *parent = nullptr);

    // The titles of the columns, left to right.
    static QStringList columnTitles();
    // The buttons of one style, in column order.
    QList<VxButton *> buttonsOfStyle(int style) const;

private:
    QWidget *buildControls();
    void buildRows();
    void applyCaption();
    void applyAlignment();
    void applySize();
    void applyBackColor();
    void applyContainerColor();
    void applyFocusRect();

    QLineEdit *caption_;
    QComboBox *captionAlign_;
    QComboBox *pictureAlign_;
    QSpinBox *width_;
    QSpinBox *height_;
    QCheckBox *styleBackColor_;
    QCheckBox *focusRectEverywhere_;
    ColorButton *backColor_;
    ColorButton *containerColor_;
    QWidget *rows_ = nullptr;
    QList<QList<VxButton *>> buttons_; // by style, then by column
};

} // namespace vx
