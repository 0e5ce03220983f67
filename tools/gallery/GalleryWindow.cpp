/*
 * Builds a strip of controls over a scrollable grid of VxButtons, with one row per style and one
 * column per kColumns entry, and keeps them in buttons_ by style, then by column. Each control's
 * change signal runs one apply method, which walks every button and sets one property from that
 * control's current value. The constructor calls each apply method except applyFocusRect once
 * after the rows exist, so the buttons start out matching the controls. Columns with a frozen look
 * hand it to FreezeLook, and the others take input. The container colour is the background of the
 * rows widget's palette.
 */
#include "GalleryWindow.h"

#include "ColorButton.h"
#include "FrozenLook.h"
#include "PropertyBag.h"
#include "SampleIcon.h"
#include "VxButton.h"
#include "styles/ButtonStyle.h"
#include "styles/StyleTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <optional>

namespace vx {

namespace {

// One gallery column: its title, the look it holds still (if any), and how each of its buttons is
// set up. Aggregate initialisation fills the fields in declaration order.
struct Column {
    const char *title;
    std::optional<ButtonLook> frozen; // empty: the button is live
    bool checkBox = false;
    bool enabled = true;
    bool picture = false;
};

// Positional fields after the look are checkBox, enabled and picture, in that order. So "Disabled"
// is {checkBox false, enabled false, picture true} and carries the picture too, while "Check box"
// only turns checkBox on.
const Column kColumns[] = {
    {"Normal", ButtonLook{}},
    {"Hot", ButtonLook{.drawingState = DrawingState::Hot, .mouseInside = true}},
    {"Pressed", ButtonLook{.drawingState = DrawingState::Pressed,
                           .mouseInside = true,
                           .leftButtonHeld = true}},
    {"Focused", ButtonLook{.hasFocus = true, .focusCuesVisible = true}},
    {"Live", std::nullopt},
    {"Check box", std::nullopt, true},
    {"Disabled", std::nullopt, false, false, true},
    {"Picture", std::nullopt, false, true, true},
};

// The combo box index goes straight to setPictureAlign, so each entry's position in this list is
// the value the buttons receive.
const char *const kPictureAligns[] = {"Left edge",        "Left of caption", "Right edge",
                                      "Right of caption", "Behind caption",  "Top edge",
                                      "Above caption",    "Bottom edge",     "Below caption"};

// Keeps only the red, green and blue channels; the QColor's alpha is dropped.
OleColor oleColor(const QColor &color) { return rgb(color.red(), color.green(), color.blue()); }

// Styles without a BackColor of their own (13, 14) would keep a new control's button face,
// which hides their looks; they take the chosen colour instead.
OleColor styleBackColor(int style, OleColor chosen) {
    // A style whose row gives a BackColor uses it whatever the picker shows; only a style with an
    // empty backColor falls back to the chosen colour.
    return StyleRowFor(style).backColor.value_or(chosen);
}

} // namespace

// The controls come first in the layout, and the scroll area takes all the spare height through
// its stretch of 1.
GalleryWindow::GalleryWindow(QWidget *parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("vxbutton gallery"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(buildControls());
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    layout->addWidget(scroll, 1);
    rows_ = new QWidget;
    scroll->setWidget(rows_);
    // The buttons are made inside this window: their form is the one they see when they load.
    buildRows();
    // These run only after buildRows, because before that buttons_ is empty and each apply method
    // would reach no button.
    applyContainerColor();
    applyCaption();
    applyAlignment();
    applySize();
    applyBackColor();
}

// Static, so it can be called without a window; the order is that of kColumns, which is also the
// grid's column order.
QStringList GalleryWindow::columnTitles() {
    QStringList titles;
    for (const Column &column : kColumns)
        titles << QLatin1String(column.title);
    return titles;
}

// style must lie between 0 and kButtonStyleCount - 1, the rows that buildRows appended.
QList<VxButton *> GalleryWindow::buttonsOfStyle(int style) const { return buttons_.at(style); }

QWidget *GalleryWindow::buildControls() {
    // Index 1 selects "Centre" for the caption, and index 1 in the picture list selects "Left of
    // caption".
    caption_ = new QLineEdit(QStringLiteral("&Save"));
    captionAlign_ = new QComboBox;
    captionAlign_->addItems(
        {QStringLiteral("Left"), QStringLiteral("Centre"), QStringLiteral("Right")});
    captionAlign_->setCurrentIndex(1);
    pictureAlign_ = new QComboBox;
    for (const char *align : kPictureAligns)
        pictureAlign_->addItem(QLatin1String(align));
    pictureAlign_->setCurrentIndex(1);
    width_ = new QSpinBox;
    // The lower bound is the control's own minimum extent, so applySize never asks for a smaller
    // button. The starting size is 100 x 30.
    width_->setRange(VxButton::kMinimumExtent, 400);
    width_->setValue(100);
    height_ = new QSpinBox;
    height_->setRange(VxButton::kMinimumExtent, 200);
    height_->setValue(30);
    // Checked at start, so each style first shows its own BackColor; the steel-blue picker below
    // only applies to styles without one.
    styleBackColor_ = new QCheckBox(QStringLiteral("each style's own"));
    styleBackColor_->setChecked(true);
    backColor_ = new ColorButton(QColor(70, 130, 180));
    containerColor_ = new ColorButton(Qt::white);
    focusRectEverywhere_ = new QCheckBox(QStringLiteral("on every style"));

    // Named for scripts and tests that drive the window.
    caption_->setObjectName(QStringLiteral("caption"));
    captionAlign_->setObjectName(QStringLiteral("captionAlign"));
    pictureAlign_->setObjectName(QStringLiteral("pictureAlign"));
    width_->setObjectName(QStringLiteral("width"));
    height_->setObjectName(QStringLiteral("height"));
    styleBackColor_->setObjectName(QStringLiteral("styleBackColor"));
    backColor_->setObjectName(QStringLiteral("backColor"));
    containerColor_->setObjectName(QStringLiteral("containerColor"));
    focusRectEverywhere_->setObjectName(QStringLiteral("focusRectEverywhere"));

    // Each connection passes the current value indirectly: the apply methods read the control
    // itself rather than the signal's argument.
    connect(caption_, &QLineEdit::textChanged, this, &GalleryWindow::applyCaption);
    connect(captionAlign_, &QComboBox::currentIndexChanged, this, &GalleryWindow::applyAlignment);
    connect(pictureAlign_, &QComboBox::currentIndexChanged, this, &GalleryWindow::applyAlignment);
    connect(width_, &QSpinBox::valueChanged, this, &GalleryWindow::applySize);
    connect(height_, &QSpinBox::valueChanged, this, &GalleryWindow::applySize);
    connect(styleBackColor_, &QCheckBox::toggled, this, &GalleryWindow::applyBackColor);
    connect(backColor_, &ColorButton::colorChanged, this, &GalleryWindow::applyBackColor);
    connect(containerColor_, &ColorButton::colorChanged, this, &GalleryWindow::applyContainerColor);
    connect(focusRectEverywhere_, &QCheckBox::toggled, this, &GalleryWindow::applyFocusRect);

    auto *backColor = new QHBoxLayout;
    backColor->addWidget(styleBackColor_);
    backColor->addWidget(backColor_);
    auto *size = new QHBoxLayout;
    size->addWidget(width_);
    size->addWidget(new QLabel(QStringLiteral("x")));
    size->addWidget(height_);

    // QFormLayout gives each text label a buddy, so the & in a label moves focus to its field with
    // Alt and that letter.
    auto *left = new QFormLayout;
    left->addRow(QStringLiteral("&Caption:"), caption_);
    left->addRow(QStringLiteral("Caption &align:"), captionAlign_);
    left->addRow(QStringLiteral("&Picture align:"), pictureAlign_);
    auto *right = new QFormLayout;
    right->addRow(QStringLiteral("BackColor:"), backColor);
    right->addRow(QStringLiteral("C&ontainer:"), containerColor_);
    right->addRow(QStringLiteral("Size:"), size);
    right->addRow(QStringLiteral("&Focus rectangle:"), focusRectEverywhere_);

    auto *controls = new QWidget;
    auto *layout = new QHBoxLayout(controls);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(left);
    layout->addSpacing(24);
    layout->addLayout(right);
    layout->addStretch(1);
    return controls;
}

void GalleryWindow::buildRows() {
    // Without auto-fill, the palette's background role would not be painted, and
    // applyContainerColor's colour would not show behind the buttons.
    rows_->setAutoFillBackground(true);
    auto *grid = new QGridLayout(rows_);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);
    // Row 0 holds the column titles, offset by one because column 0 holds the style names.
    for (int c = 0; c < static_cast<int>(std::size(kColumns)); ++c)
        grid->addWidget(new QLabel(QLatin1String(kColumns[c].title)), 0, c + 1, Qt::AlignCenter);

    // One icon is made and handed to every picture button.
    const Picture icon = SampleIcon();
    for (int style = 0; style < kButtonStyleCount; ++style) {
        const QString name = QLatin1String(StyleRowFor(style).name);
        grid->addWidget(new QLabel(QStringLiteral("%1 %2").arg(style).arg(name)), style + 1, 0);
        QList<VxButton *> row;
        for (int c = 0; c < static_cast<int>(std::size(kColumns)); ++c) {
            const Column &column = kColumns[c];
            auto *button = new VxButton(rows_);
            // Object names such as "<style name>-Hot" identify each button for scripts and tests.
            button->setObjectName(QStringLiteral("%1-%2").arg(name, QLatin1String(column.title)));
            // Loaded, as a running program creates its controls (with hover tracking);
            // nothing saved, so every property takes its default before the setters below.
            button->load(PropertyBag());
            // The style is set before the check-box mode and value, matching the order in which
            // the control saves these properties. Value then repeats checkBox, so only the
            // check-box column starts out checked.
            button->setButtonStyle(style);
            button->setCheckBoxMode(column.checkBox);
            button->setValue(column.checkBox);
            button->setEnabled(column.enabled);
            if (column.picture)
                button->setPicture(icon);
            if (column.frozen)
                FreezeLook(*button, *column.frozen);
            grid->addWidget(button, style + 1, c + 1, Qt::AlignCenter);
            row << button;
        }
        // Rows are appended in style order, so a row's index in buttons_ equals its style number;
        // applyBackColor and applyFocusRect rely on this.
        buttons_ << row;
    }
    // The stretch sits on the row and column just past the last ones used, which keeps the grid
    // packed at the top left when the window is larger.
    grid->setRowStretch(grid->rowCount(), 1);
    grid->setColumnStretch(grid->columnCount(), 1);
}

void GalleryWindow::applyCaption() {
    for (const QList<VxButton *> &row : buttons_)
        for (VxButton *button : row)
            button->setCaption(caption_->text());
}

void GalleryWindow::applyAlignment() {
    for (const QList<VxButton *> &row : buttons_)
        for (VxButton *button : row) {
            button->setCaptionAlign(captionAlign_->currentIndex());
            button->setPictureAlign(pictureAlign_->currentIndex());
        }
}

void GalleryWindow::applySize() {
    for (const QList<VxButton *> &row : buttons_)
        for (VxButton *button : row)
            button->setFixedSize(width_->value(), height_->value());
}

void GalleryWindow::applyBackColor() {
    const bool own = styleBackColor_->isChecked();
    const OleColor chosen = oleColor(backColor_->color());
    // Example: when the box is unchecked, every button gets the picker's colour; when it is
    // checked, a style with its own BackColor ignores the picker.
    for (int style = 0; style < buttons_.size(); ++style)
        for (VxButton *button : buttons_.at(style))
            button->setBackColor(own ? styleBackColor(style, chosen) : chosen);
}

void GalleryWindow::applyContainerColor() {
    QPalette palette = rows_->palette();
    // Only the background role changes; the rest of the palette stays as the rows widget had it.
    palette.setColor(rows_->backgroundRole(), containerColor_->color());
    rows_->setPalette(palette);
    // The buttons hear of the container's new colour as an ambient change; a repaint shows
    // it on the styles that paint with it.
    for (const QList<VxButton *> &row : buttons_)
        for (VxButton *button : row)
            button->RedrawButton();
}

void GalleryWindow::applyFocusRect() {
    const bool everywhere = focusRectEverywhere_->isChecked();
    for (int style = 0; style < buttons_.size(); ++style)
        for (VxButton *button : buttons_.at(style)) {
            // When the box is unchecked, each style returns to the setting from its own table row
            // rather than to off.
            button->setShowFocusRect(everywhere || StyleRowFor(style).showFocusRect);
            // The property alone shows at the next repaint.
            button->RedrawButton();
        }
}

} // namespace vx
