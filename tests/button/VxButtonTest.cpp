/*
 * Exercises VxButton through its setters, save and load, signals and site, using small helpers
 * that tables of cases can drive. Form puts one button under a parent widget whose font is the
 * ambient font. EffectLog, and the connections some tests make themselves, record regionChanged,
 * redrawn and propertyChanged in arrival order, so tests check the order of effects and not just
 * the final values. Properties snapshots every persisted property, so a saved and reloaded copy
 * can be compared with the original as a whole. WarningLog swaps in a Qt message handler for
 * setters that must warn instead of throwing, while a wrongly typed stored value must make load
 * throw PropertyError naming its key.
 */
#include "VxButton.h"
#include "ButtonTestSupport.h"
#include "ParentSite.h"
#include "PropertyBag.h"
#include "PropertyError.h"
#include "VxButtonAccess.h"

#include <QApplication>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace vx {
namespace {

using namespace test;

// Table rows print by name when a case fails.
template <typename Case>
requires requires(const Case &c) { c.name; }
// gtest finds this through argument-dependent lookup for any parameter struct with a name member;
// StyleColorCase and WrongTypeCase have no name and get their own overloads below.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

// Colours that initNew and most button styles are expected to leave, compared with the OleColor
// values the getters return.
const OleColor kButtonFace = rgb(236, 233, 216);
const OleColor kButtonText = rgb(0, 0, 0);

// Every property of a control, to compare one control with another.
struct Properties {
    OleColor backColor;
    int buttonStyle;
    QString caption;
    int captionAlign;
    bool checkBoxMode, value, enabled;
    QString fontName;
    double fontSize;
    bool bold, italic, underline, strikeOut;
    OleColor foreColor, maskColor;
    int mousePointer;
    QImage mouseIcon, picture;
    int pictureAlign;
    bool showFocusRect, useMaskColor;

    // Splits the font into family, size and style flags and converts both images to ARGB32, so the
    // defaulted comparison checks what the control shows rather than how a QFont or a loaded image
    // happens to be stored.
    explicit Properties(const VxButton &b)
        : backColor(b.BackColor()), buttonStyle(b.ButtonStyle()), caption(b.Caption()),
          captionAlign(b.CaptionAlign()), checkBoxMode(b.CheckBoxMode()), value(b.Value()),
          enabled(b.Enabled()), fontName(b.Font().family()), fontSize(b.Font().pointSizeF()),
          bold(b.Font().bold()), italic(b.Font().italic()), underline(b.Font().underline()),
          strikeOut(b.Font().strikeOut()), foreColor(b.ForeColor()), maskColor(b.MaskColor()),
          mousePointer(b.MousePointer()),
          mouseIcon(b.MouseIcon().image.convertToFormat(QImage::Format_ARGB32)),
          picture(b.Picture().image.convertToFormat(QImage::Format_ARGB32)),
          pictureAlign(b.PictureAlign()), showFocusRect(b.ShowFocusRect()),
          useMaskColor(b.UseMaskColor()) {}
    bool operator==(const Properties &) const = default;
};

// A form holding one control; the form's font is the ambient font and is not Tahoma.
class Form {
public:
    // The default name is the one initNew turns into the default Caption, as the first test
    // checks; the save tests pass other names to see how the name changes what is written.
    explicit Form(const QString &controlName = QStringLiteral("vxbutton2")) {
        // A 9-point DejaVu Sans on the parent lets tests tell the ambient size, which a new button
        // keeps, from the family, which it replaces with Tahoma.
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(9);
        widget.setFont(font);
        // The parent widget owns the button and deletes it; button only observes it and stays
        // valid while widget lives.
        button = new VxButton(&widget);
        button->setObjectName(controlName);
    }

    // The saved form of the control, through JSON as a container keeps it.
    PropertyBag saved() const {
        PropertyBag bag;
        button->save(bag);
        // Round-trips through JSON so a test sees only what survives serialisation, the same way
        // loading from a container would.
        return PropertyBag::fromJson(bag.toJson());
    }

    QWidget widget;
    VxButton *button;
};

// Repaints, regions and change notifications in the order they happen.
class EffectLog {
public:
    // The lambdas take context as receiver, so the connections die with the log; context is
    // declared after entries and is destroyed first, so no lambda can append to a destroyed list.
    explicit EffectLog(VxButton &button) {
        QObject::connect(&button, &VxButton::regionChanged, &context,
                         [this] { entries << QStringLiteral("region"); });
        QObject::connect(&button, &VxButton::redrawn, &context,
                         [this] { entries << QStringLiteral("redraw"); });
        QObject::connect(&button, &VxButton::propertyChanged, &context,
                         [this](const QString &name) { entries << name; });
    }

    QStringList entries;

private:
    QObject context;
};

TEST(VxButtonNewInstance, StartsWithTheDocumentedValues) {
    Form form;
    // Spy is attached before initNew so any repaint initNew itself causes would be counted.
    QSignalSpy redrawn(form.button, &VxButton::redrawn);
    form.button->initNew();
    const VxButton &b = *form.button;

    EXPECT_EQ(b.ButtonStyle(), 0);
    EXPECT_EQ(b.Caption(), QStringLiteral("vxbutton2"));
    EXPECT_EQ(b.Font().family(), QStringLiteral("Tahoma"));
    // The size comes from the Form's 9-point ambient font while the family becomes Tahoma.
    EXPECT_EQ(b.Font().pointSizeF(), 9) << "the ambient font, renamed";
    EXPECT_TRUE(b.ShowFocusRect());
    EXPECT_TRUE(b.UseMaskColor());
    EXPECT_EQ(b.MaskColor(), 0xE0E0E0);
    EXPECT_EQ(b.CaptionAlign(), 1);
    EXPECT_EQ(b.PictureAlign(), 1);
    EXPECT_EQ(b.BackColor(), kButtonFace) << "RGB, not the system colour code";
    EXPECT_EQ(b.ForeColor(), kButtonText);
    EXPECT_TRUE(b.Enabled());
    EXPECT_FALSE(b.CheckBoxMode());
    EXPECT_FALSE(b.Value());
    EXPECT_EQ(b.MousePointer(), 0);
    EXPECT_TRUE(b.MouseIcon().isNone());
    EXPECT_TRUE(b.Picture().isNone());
    // Right after initNew the client area matches the widget's current size.
    EXPECT_EQ(b.state().clientWidth, b.width());
    EXPECT_EQ(b.state().clientHeight, b.height());
    EXPECT_EQ(redrawn.count(), 0) << "a new instance paints at its first resize";
}

// One row per ButtonStyle value: the back colour, fore colour and focus-rectangle flag that
// setting the style must leave.
struct StyleColorCase {
    int style;
    std::optional<OleColor> backColor; // empty: BackColor stays as it was
    OleColor foreColor;
    bool showFocusRect;
};

void PrintTo(const StyleColorCase &c, std::ostream *os) { *os << "style " << c.style; }

class VxButtonStyleColors : public ::testing::TestWithParam<StyleColorCase> {};

TEST_P(VxButtonStyleColors, ButtonStyleBringsItsColours) {
    const StyleColorCase &c = GetParam();
    Form form;
    form.button->initNew();
    // Each property is first moved away from the expected result, with an arbitrary colour, the
    // opposite flag and a near-black fore colour, so each check proves setButtonStyle itself
    // changed it.
    const OleColor earlier = rgb(1, 2, 3);
    form.button->setBackColor(earlier);
    form.button->setShowFocusRect(!c.showFocusRect);
    form.button->setForeColor(rgb(9, 9, 9));

    form.button->setButtonStyle(c.style);
    // Rows with no back colour (-1, 13, 14 and 15) must keep the earlier colour, while every row
    // still resets ForeColor and ShowFocusRect.
    EXPECT_EQ(form.button->BackColor(), c.backColor.value_or(earlier));
    EXPECT_EQ(form.button->ForeColor(), c.foreColor);
    EXPECT_EQ(form.button->ShowFocusRect(), c.showFocusRect);
}

// Covers -1 and 0 through 15; only style 5 brings a white fore colour, and only styles 0, 1 and 6
// turn ShowFocusRect on.
INSTANTIATE_TEST_SUITE_P(
    EveryStyle, VxButtonStyleColors,
    ::testing::Values(StyleColorCase{-1, std::nullopt, kButtonText, false},
                      StyleColorCase{0, kButtonFace, kButtonText, true},
                      StyleColorCase{1, kButtonFace, kButtonText, true},
                      StyleColorCase{2, rgb(236, 235, 231), kButtonText, false},
                      StyleColorCase{3, rgb(241, 241, 236), kButtonText, false},
                      StyleColorCase{4, rgb(227, 227, 227), kButtonText, false},
                      StyleColorCase{5, rgb(0, 109, 170), rgb(255, 255, 255), false},
                      StyleColorCase{6, rgb(213, 214, 225), kButtonText, true},
                      StyleColorCase{7, rgb(173, 209, 255), kButtonText, false},
                      StyleColorCase{8, kButtonFace, kButtonText, false},
                      StyleColorCase{9, kButtonFace, kButtonText, false},
                      StyleColorCase{10, rgb(173, 209, 255), kButtonText, false},
                      StyleColorCase{11, kButtonFace, kButtonText, false},
                      StyleColorCase{12, kButtonFace, kButtonText, false},
                      StyleColorCase{13, std::nullopt, kButtonText, false},
                      StyleColorCase{14, std::nullopt, kButtonText, false},
                      StyleColorCase{15, std::nullopt, kButtonText, false}),
    [](const auto &info) {
        // gtest case names may hold only letters, digits and underscores, so -1 is spelled out and
        // the other styles use their number.
        return info.param.style < 0 ? std::string("minus1") : std::to_string(info.param.style);
    });

// The control name, the sorted keys that saving a fresh instance must write, and the Caption a
// fresh control gets when it loads that bag.
struct SaveCase {
    const char *name;
    QStringList keys;
    const char *loadedCaption;
};

class VxButtonSaveNewInstance : public ::testing::TestWithParam<SaveCase> {};

TEST_P(VxButtonSaveNewInstance, WritesOnlyWhatDiffersAndLoadsBack) {
    const SaveCase &c = GetParam();
    Form form(QString::fromLatin1(c.name));
    form.button->initNew();
    // Saved straight after initNew, so only what initNew leaves different from the load defaults
    // should appear in the bag.
    const PropertyBag bag = form.saved();

    // The bag holds lowercase keys in no fixed order; sorting lets the comparison ignore order.
    QStringList keys = bag.keys();
    keys.sort();
    EXPECT_EQ(keys, c.keys);
    // The reads use mixed-case names yet find the lowercase keys, and each fallback differs from
    // the expected value, so a missing key would fail here.
    EXPECT_EQ(bag.readInt("ButtonStyle", 1), 0);
    EXPECT_TRUE(bag.readBool("ShowFocusRect", false));
    EXPECT_TRUE(bag.readBool("UseMaskCOlor", false));
    EXPECT_EQ(bag.readFont("Font", QFont()).family(), QStringLiteral("Tahoma"));

    // A differently named control that never ran initNew, so everything it ends up with comes from
    // the bag or from load's own defaults.
    Form loaded(QStringLiteral("other"));
    loaded.button->load(bag);
    Properties expected(*form.button);
    // Only Caption may differ: with no caption key, load leaves vxbutton, as the vxbutton1 row
    // shows.
    expected.caption = QString::fromLatin1(c.loadedCaption);
    EXPECT_EQ(Properties(*loaded.button), expected);
}

// vxbutton2 writes its caption while vxbutton1 writes none and loads back as vxbutton, so the
// control name decides whether Caption is written.
INSTANTIATE_TEST_SUITE_P(
    Names, VxButtonSaveNewInstance,
    ::testing::Values(SaveCase{"vxbutton2",
                               {"buttonstyle", "caption", "font", "showfocusrect", "usemaskcolor"},
                               "vxbutton2"},
                      SaveCase{"vxbutton1",
                               {"buttonstyle", "font", "showfocusrect", "usemaskcolor"},
                               "vxbutton"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(VxButtonPersistence, EveryPropertySurvivesSaveAndLoad) {
    Form form;
    VxButton &b = *form.button;
    b.initNew();
    // Every property is moved off its initNew value, including a style whose colours are then
    // overridden, so the bag must carry each explicit value rather than what the style brought.
    b.setButtonStyle(10);
    b.setBackColor(static_cast<OleColor>(0x80000005u)); // a system colour stays a code
    b.setForeColor(rgb(10, 20, 30));
    b.setShowFocusRect(true);
    b.setCaption(QStringLiteral("E&xit"));
    b.setCaptionAlign(2);
    b.setCheckBoxMode(true);
    b.setValue(true);
    b.setEnabled(false);
    QFont font(QStringLiteral("URW Gothic"));
    font.setPointSizeF(11.25);
    font.setItalic(true);
    font.setUnderline(true);
    b.setFont(font);
    b.setMaskColor(rgb(255, 0, 255));
    // An icon and a bitmap, so the reload can also be checked for keeping each picture's kind.
    b.setMouseIcon(sampleIcon());
    b.setPicture(sampleBitmap());
    b.setPictureAlign(8);
    b.setUseMaskColor(false);

    Form loaded(QStringLiteral("other"));
    // A second control rebuilt from the saved bag alone must match the first in every property.
    loaded.button->load(form.saved());
    EXPECT_EQ(Properties(*loaded.button), Properties(b));
    EXPECT_EQ(loaded.button->MouseIcon().kind, PictureKind::Icon);
    EXPECT_EQ(loaded.button->Picture().kind, PictureKind::Bitmap);
    EXPECT_FALSE(loaded.button->isEnabled()) << "the widget follows Enabled";
    // ForeColor is pushed into the widget palette as WindowText, so rgb(10, 20, 30) shows up there
    // as the same QColor.
    EXPECT_EQ(loaded.button->palette().color(QPalette::WindowText), QColor(10, 20, 30));
}

TEST(VxButtonPersistence, LoadingTakesTheStoredColoursWithoutApplyingTheStyle) {
    // What the designer saves for a console button.
    const PropertyBag bag = PropertyBag::fromJson(R"({
        "buttonstyle": 7, "font": {"name": "Tahoma", "size": 8.25}, "backcolor": 16765357,
        "caption": "Exit", "usemaskcolor": true, "_extentx": 4260, "_extenty": 873})");
    // The bag also holds _extentx and _extenty, which load passes over without an error.
    Form form;
    // Attached before load, so the resize at the end of loading is recorded; load emits no
    // propertyChanged.
    EffectLog log(*form.button);
    form.button->load(bag);
    const VxButton &b = *form.button;
    EXPECT_EQ(b.ButtonStyle(), 7);
    // ButtonStyle 7 is taken but not applied: BackColor is the stored number unchanged and
    // ForeColor keeps its default.
    EXPECT_EQ(b.BackColor(), 0xFFD1AD);
    EXPECT_EQ(b.ForeColor(), kButtonText);
    EXPECT_FALSE(b.ShowFocusRect());
    EXPECT_EQ(b.Caption(), QStringLiteral("Exit"));
    EXPECT_TRUE(b.UseMaskColor());
    EXPECT_TRUE(b.Enabled());
    EXPECT_TRUE(b.isEnabled());
    EXPECT_EQ(log.entries, (QStringList{"region", "redraw"})) << "loading ends with a resize";

    // With only buttonstyle stored, BackColor stays at load's default and Caption at vxbutton, so
    // loading a style never brings that style's colour.
    Form unstyled;
    unstyled.button->load(PropertyBag::fromJson(R"({"buttonstyle": 7})"));
    EXPECT_EQ(unstyled.button->BackColor(), kButtonFace) << "the default, not the style's";
    EXPECT_EQ(unstyled.button->Caption(), QStringLiteral("vxbutton"));
}

// One setter: what runs before it, what it does, and the effects it must have in order.
// "redraw" and "region" are logged only while the new value is already stored.
struct EffectCase {
    const char *name;
    // Runs before the connections are made, so its own effects are not logged; left empty where a
    // case needs nothing.
    std::function<void(VxButton &)> prepare;
    std::function<void(VxButton &)> set;
    // Checked at every region and redraw signal and once at the end; a false result at a signal
    // marks that effect as drawn before the value was stored.
    std::function<bool(const VxButton &)> stored;
    // The expected log: region and redraw entries plus propertyChanged names, in emission order.
    QStringList effects;
};

class VxButtonSetterEffects : public ::testing::TestWithParam<EffectCase> {};

TEST_P(VxButtonSetterEffects, RunInOrder) {
    const EffectCase &c = GetParam();
    Form form;
    VxButton &b = *form.button;
    // initNew first, so every case starts from the documented defaults before prepare runs.
    b.initNew();
    if (c.prepare)
        c.prepare(b);

    QStringList effects;
    // Receiver for the connections below; declared after effects, it is destroyed first, so no
    // lambda outlives the list.
    QObject context;
    // Tags a drawing effect when the value is not yet stored, so a wrong order fails the list
    // comparison with a readable entry.
    const auto drawing = [&](const QString &what) {
        effects << (c.stored(b) ? what : what + QStringLiteral(" before the value was stored"));
    };
    QObject::connect(&b, &VxButton::regionChanged, &context, [&] { drawing("region"); });
    QObject::connect(&b, &VxButton::redrawn, &context, [&] { drawing("redraw"); });
    QObject::connect(&b, &VxButton::propertyChanged, &context,
                     [&](const QString &name) { effects << name; });
    c.set(b);
    EXPECT_EQ(effects, c.effects);
    EXPECT_TRUE(c.stored(b));
}

// Sets the drawing state directly through stateOf, with no mouse event, so cases can check which
// setters return it to Normal.
void pressed(VxButton &b) { stateOf(b).drawingState = DrawingState::Pressed; }
bool isNormal(const VxButton &b) { return b.state().drawingState == DrawingState::Normal; }
void withPicture(VxButton &b) { b.setPicture(sampleBitmap()); }

// Only some setters emit region: ButtonStyle and ForeColor before their redraw, and clearing the
// picture with region and redraw but no propertyChanged. MouseIcon, MousePointer, ShowFocusRect,
// and PictureAlign or UseMaskColor without a picture, log only their name.
INSTANTIATE_TEST_SUITE_P(
    EverySetter, VxButtonSetterEffects,
    ::testing::Values(
        EffectCase{"BackColor",
                   {},
                   [](VxButton &b) { b.setBackColor(0x123456); },
                   [](const VxButton &b) { return b.BackColor() == 0x123456; },
                   {"redraw", "BackColor"}},
        EffectCase{"ButtonStyle",
                   {},
                   [](VxButton &b) { b.setButtonStyle(5); },
                   [](const VxButton &b) {
                       // A style counts as stored only once its back colour is applied too, so a
                       // redraw before the style's colours are set fails.
                       return b.ButtonStyle() == 5 && b.BackColor() == rgb(0, 109, 170);
                   },
                   {"region", "redraw", "ButtonStyle"}},
        EffectCase{"Caption",
                   {},
                   [](VxButton &b) { b.setCaption("&Go"); },
                   [](const VxButton &b) { return b.Caption() == "&Go"; },
                   {"redraw", "Caption"}},
        EffectCase{"CaptionAlign",
                   {},
                   [](VxButton &b) { b.setCaptionAlign(2); },
                   [](const VxButton &b) { return b.CaptionAlign() == 2; },
                   {"redraw", "CaptionAlign"}},
        EffectCase{"CheckBoxModeOn",
                   {},
                   [](VxButton &b) { b.setCheckBoxMode(true); },
                   [](const VxButton &b) { return b.CheckBoxMode(); },
                   {"redraw", "Value", "CheckBoxMode"}},
        EffectCase{"CheckBoxModeOffKeepsValue",
                   [](VxButton &b) {
                       // Checked and pressed, so turning check-box mode off must keep Value true
                       // but return the drawing state to Normal.
                       b.setCheckBoxMode(true);
                       b.setValue(true);
                       pressed(b);
                   },
                   [](VxButton &b) { b.setCheckBoxMode(false); },
                   [](const VxButton &b) { return !b.CheckBoxMode() && b.Value() && isNormal(b); },
                   {"redraw", "Value", "CheckBoxMode"}},
        EffectCase{"ValueInCheckBoxMode",
                   [](VxButton &b) { b.setCheckBoxMode(true); },
                   [](VxButton &b) { b.setValue(true); },
                   [](const VxButton &b) { return b.Value(); },
                   {"redraw", "Value"}},
        EffectCase{"ValueClearedInCheckBoxMode",
                   [](VxButton &b) {
                       // Clearing Value must also drop the pressed state forced here.
                       b.setCheckBoxMode(true);
                       b.setValue(true);
                       pressed(b);
                   },
                   [](VxButton &b) { b.setValue(false); },
                   [](const VxButton &b) { return !b.Value() && isNormal(b); },
                   {"redraw", "Value"}},
        EffectCase{"ValueWithoutCheckBoxModeOnlyRedrawsNormal",
                   pressed,
                   [](VxButton &b) { b.setValue(true); },
                   [](const VxButton &b) { return !b.Value() && isNormal(b); },
                   {"redraw"}},
        EffectCase{"Enabled",
                   {},
                   [](VxButton &b) { b.setEnabled(false); },
                   [](const VxButton &b) { return !b.Enabled() && !b.isEnabled(); },
                   {"redraw", "Enabled"}},
        EffectCase{"Font",
                   {},
                   [](VxButton &b) { b.setFont(QFont("Century Gothic", 12)); },
                   [](const VxButton &b) { return b.Font().family() == "Century Gothic"; },
                   {"redraw", "Font"}},
        EffectCase{"ForeColor",
                   {},
                   [](VxButton &b) { b.setForeColor(0x0000FF); },
                   [](const VxButton &b) {
                       // Both the stored value and the palette must be set before the first region
                       // or redraw signal; 0x0000FF reaches the palette as pure red.
                       return b.ForeColor() == 0x0000FF &&
                              b.palette().color(QPalette::WindowText) == QColor(255, 0, 0);
                   },
                   {"region", "redraw", "ForeColor"}},
        EffectCase{"MaskColor",
                   {},
                   [](VxButton &b) { b.setMaskColor(0x00FF00); },
                   [](const VxButton &b) { return b.MaskColor() == 0x00FF00; },
                   {"redraw", "MaskColor"}},
        EffectCase{"MouseIcon",
                   {},
                   [](VxButton &b) { b.setMouseIcon(sampleIcon()); },
                   [](const VxButton &b) { return b.MousePointer() == 99; },
                   {"MouseIcon"}},
        EffectCase{"MouseIconNone",
                   [](VxButton &b) { b.setMouseIcon(sampleIcon()); },
                   [](VxButton &b) { b.setMouseIcon({}); },
                   [](const VxButton &b) { return b.MousePointer() == 0; },
                   {"MouseIcon"}},
        EffectCase{"MousePointer",
                   {},
                   [](VxButton &b) { b.setMousePointer(11); },
                   [](const VxButton &b) { return b.MousePointer() == 11; },
                   {"MousePointer"}},
        EffectCase{"Picture",
                   {},
                   withPicture,
                   [](const VxButton &b) { return !b.Picture().isNone(); },
                   {"redraw", "Picture", "MaskColor"}},
        EffectCase{"PictureNoneResizesSilently",
                   withPicture,
                   [](VxButton &b) { b.setPicture({}); },
                   [](const VxButton &b) { return b.Picture().isNone(); },
                   {"region", "redraw"}},
        EffectCase{"PictureAlignWithoutPicture",
                   {},
                   [](VxButton &b) { b.setPictureAlign(4); },
                   [](const VxButton &b) { return b.PictureAlign() == 4; },
                   {"PictureAlign"}},
        EffectCase{"PictureAlignWithPicture",
                   withPicture,
                   [](VxButton &b) { b.setPictureAlign(4); },
                   [](const VxButton &b) { return b.PictureAlign() == 4; },
                   {"redraw", "PictureAlign"}},
        EffectCase{"ShowFocusRect",
                   {},
                   [](VxButton &b) { b.setShowFocusRect(false); },
                   [](const VxButton &b) { return !b.ShowFocusRect(); },
                   {"ShowFocusRect"}},
        EffectCase{"UseMaskColorWithoutPicture",
                   {},
                   [](VxButton &b) { b.setUseMaskColor(false); },
                   [](const VxButton &b) { return !b.UseMaskColor(); },
                   {"UseMaskColor"}},
        EffectCase{"UseMaskColorWithPicture",
                   withPicture,
                   [](VxButton &b) { b.setUseMaskColor(false); },
                   [](const VxButton &b) { return !b.UseMaskColor(); },
                   {"redraw", "UseMaskColor"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(VxButtonSize, NeverGoesBelowFifteenPixels) {
    Form form;
    VxButton &b = *form.button;
    // Each dimension is clamped on its own: a 100 by 7 request keeps its width and takes
    // kMinimumExtent as height, which the later checks show is 15.
    b.resize(100, 7);
    EXPECT_EQ(b.size(), QSize(100, VxButton::kMinimumExtent));
    b.resize(15, 30); // the floor itself
    EXPECT_EQ(b.size(), QSize(15, 30));
    b.resize(3, 3);
    EXPECT_EQ(b.size(), QSize(15, 15));
    b.resize(14, 14);
    EXPECT_EQ(b.size(), QSize(15, 15));
}

TEST(VxButtonSize, AResizeSetsTheRegionRepaintsAndSizesTheSurface) {
    Form form;
    form.button->initNew();
    // Shown before the log is attached, so any effects of showing are not recorded.
    form.widget.show();
    EffectLog log(*form.button);
    form.button->resize(161, 33);
    EXPECT_EQ(log.entries, (QStringList{"region", "redraw"}));
    // The drawing surface follows the new size exactly, in an opaque 32-bit format.
    EXPECT_EQ(form.button->surface().size(), QSize(161, 33));
    EXPECT_EQ(form.button->surface().format(), QImage::Format_RGB32);
}

// One MousePointer code, whether a custom icon is set first, and the cursor shape the widget must
// then carry.
struct PointerCase {
    const char *name;
    int code;
    bool withIcon;
    std::optional<Qt::CursorShape> shape; // empty: the default pointer
};

class VxButtonMousePointer : public ::testing::TestWithParam<PointerCase> {};

TEST_P(VxButtonMousePointer, ShowsItsCursor) {
    const PointerCase &c = GetParam();
    Form form;
    VxButton &b = *form.button;
    b.initNew();
    if (c.withIcon)
        b.setMouseIcon(sampleIcon());
    b.setMousePointer(c.code);
    EXPECT_EQ(b.MousePointer(), c.code);
    // WA_SetCursor is set only when the widget has an explicit cursor, so codes that map to the
    // default pointer must leave it unset.
    EXPECT_EQ(b.testAttribute(Qt::WA_SetCursor), c.shape.has_value());
    if (c.shape) {
        EXPECT_EQ(b.cursor().shape(), *c.shape);
    }
}

// Codes 16, -32768 and 99 without an icon all fall back to the default pointer; 99 becomes a
// bitmap cursor only once a MouseIcon exists.
INSTANTIATE_TEST_SUITE_P(
    Codes, VxButtonMousePointer,
    ::testing::Values(PointerCase{"Default", 0, false, std::nullopt},
                      PointerCase{"Arrow", 1, false, Qt::ArrowCursor},
                      PointerCase{"IBeam", 3, false, Qt::IBeamCursor},
                      PointerCase{"Hourglass", 11, false, Qt::WaitCursor},
                      PointerCase{"SizeAll", 15, false, Qt::SizeAllCursor},
                      PointerCase{"Unknown", 16, false, std::nullopt},
                      PointerCase{"Negative", -32768, false, std::nullopt},
                      PointerCase{"CustomWithoutIcon", 99, false, std::nullopt},
                      PointerCase{"CustomWithIcon", 99, true, Qt::BitmapCursor}),
    [](const auto &info) { return std::string(info.param.name); });

// The warnings Qt's message handler receives while it lives.
class WarningLog {
public:
    // The handler is a captureless lambda, as a plain QtMessageHandler must be, so it records into
    // a static list rather than a member; each new log empties that list.
    WarningLog() {
        messages().clear();
        previous_ = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &, const QString &message) {
                // Only warnings are kept; other messages are dropped and not passed on to the
                // earlier handler.
                if (type == QtWarningMsg)
                    messages() << message;
            });
    }
    // Puts back the handler that was active when this log was created.
    ~WarningLog() { qInstallMessageHandler(previous_); }

    static QStringList &messages() {
        static QStringList list;
        return list;
    }

private:
    QtMessageHandler previous_;
};

TEST(VxButtonMousePointer, OutsideSixteenBitsIsRefusedWithAWarningAndChangesNothing) {
    Form form(QStringLiteral("cmdexit"));
    VxButton &b = *form.button;
    b.initNew();
    // Code 11 comes first, so the refused values can be shown to leave both the code and its wait
    // cursor in place.
    b.setMousePointer(11);
    QSignalSpy changed(&b, &VxButton::propertyChanged);
    // 70000 lies far outside, while 32768 and -32769 sit one step beyond each end of
    // -32768..32767.
    for (const int code : {70000, 32768, -32769}) {
        SCOPED_TRACE(code);
        // A fresh log per code, so each pass sees exactly the one warning its own call produced.
        WarningLog log;
        // The setter reports through Qt's message handler instead of throwing, whereas load throws
        // PropertyError for an out-of-range stored code.
        EXPECT_NO_THROW(b.setMousePointer(code));
        ASSERT_EQ(WarningLog::messages().size(), 1);
        const QString &warning = WarningLog::messages().front();
        for (const QString &part : {QStringLiteral("cmdexit"), QStringLiteral("MousePointer"),
                                    QString::number(code), QStringLiteral("-32768..32767")})
            EXPECT_TRUE(warning.contains(part))
                << warning.toStdString() << " lacks " << part.toStdString();
    }
    EXPECT_EQ(b.MousePointer(), 11);
    EXPECT_EQ(b.cursor().shape(), Qt::WaitCursor);
    EXPECT_EQ(changed.count(), 0);
}

TEST(VxButtonAmbient, ContainerChangesArriveByName) {
    Form form;
    VxButton &b = *form.button;
    b.initNew();
    // ambientChanged carries the ambient property name as its first argument.
    QSignalSpy ambient(&b.site(), &ControlSite::ambientChanged);
    // Returns the names seen since the last call and empties the spy, so each step is checked on
    // its own.
    const auto names = [&] {
        QStringList list;
        for (const auto &args : ambient)
            list << args.at(0).toString();
        ambient.clear();
        return list;
    };

    form.widget.setFont(QFont(QStringLiteral("Century Gothic"), 11));
    EXPECT_EQ(names(), QStringList{"Font"});
    EXPECT_EQ(b.site().font().family(), QStringLiteral("Century Gothic"));

    QPalette palette = form.widget.palette();
    palette.setColor(QPalette::Window, QColor(10, 20, 30));
    form.widget.setPalette(palette);
    // A palette change may announce several names; only BackColor is required, and it reads the
    // Window colour.
    EXPECT_TRUE(names().contains("BackColor"));
    EXPECT_EQ(b.site().backColor(), rgb(10, 20, 30));

    b.setObjectName(QStringLiteral("cmdexit"));
    // Renaming the control is announced as DisplayName, which then reads the new object name.
    EXPECT_EQ(names(), QStringList{"DisplayName"});
    EXPECT_EQ(b.site().displayName(), QStringLiteral("cmdexit"));

    QWidget other;
    other.setFont(QFont(QStringLiteral("DejaVu Serif"), 10));
    // A new parent brings a new font and background, announced as Font then BackColor.
    b.setParent(&other);
    EXPECT_EQ(names(), (QStringList{"Font", "BackColor"}));
    EXPECT_EQ(b.site().font().family(), QStringLiteral("DejaVu Serif"));
    // Moves the button back so form.widget deletes it, rather than other, which is destroyed first
    // when the test ends.
    b.setParent(&form.widget);
}

TEST(VxButtonAmbient, DisplayAsDefaultAndUserModeComeFromTheContainer) {
    Form form;
    VxButton &b = *form.button;
    b.initNew();
    // The site of a parented button is a ParentSite, whose setters let the test act as the
    // container.
    auto &site = dynamic_cast<ParentSite &>(b.site());
    EXPECT_TRUE(site.userMode());
    QSignalSpy ambient(&site, &ControlSite::ambientChanged);
    site.setUserMode(false);
    ASSERT_EQ(ambient.count(), 1);
    EXPECT_EQ(ambient.at(0).at(0).toString(), QStringLiteral("UserMode"));

    QSignalSpy redrawn(&b, &VxButton::redrawn);
    // Turning DisplayAsDefault on updates isDefault and repaints exactly once.
    site.setDisplayAsDefault(true);
    EXPECT_TRUE(b.state().isDefault);
    EXPECT_EQ(redrawn.count(), 1);

    // The name must match exactly to repaint; any ambient change refreshes "is default".
    site.setDisplayAsDefault(false);
    redrawn.clear();
    emit site.ambientChanged(QStringLiteral("displayasdefault"));
    EXPECT_EQ(redrawn.count(), 0);

    // setEnabled repaints, so the spy is cleared afterwards to count only what the ambient change
    // causes.
    b.setEnabled(false);
    redrawn.clear();
    site.setDisplayAsDefault(true);
    EXPECT_TRUE(b.state().isDefault);
    EXPECT_EQ(redrawn.count(), 0) << "a disabled control does not repaint";
}

TEST(VxButtonAbout, ShowsAModalInformationBox) {
    Form form;
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool modal = false;
    // With zero delay the callback runs inside the modal box's own event loop, records what it
    // shows and accepts it so About can return.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        modal = box->isModal();
        box->accept();
    });
    form.button->About();
    EXPECT_EQ(title, QStringLiteral("About"));
    EXPECT_EQ(icon, QMessageBox::Information);
    EXPECT_TRUE(modal);
    // The text must split into exactly four CRLF-separated lines: two fixed lines, a blank line
    // and a non-empty credit line.
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("VXButton"));
    EXPECT_EQ(lines[1], QStringLiteral("A Multistyle Button Control"));
    EXPECT_EQ(lines[2], QString());
    EXPECT_FALSE(lines[3].isEmpty()) << "the credit line";
}

// A stored value of the wrong type for each key that loading reads.
struct WrongTypeCase {
    const char *json;
    // The property name PropertyError must report, spelled as load spells it.
    const char *key;
};

void PrintTo(const WrongTypeCase &c, std::ostream *os) { *os << c.json; }

class VxButtonWrongType : public ::testing::TestWithParam<WrongTypeCase> {};

TEST_P(VxButtonWrongType, NamesTheKey) {
    Form form;
    // load must throw; reaching FAIL means the wrongly typed value was accepted.
    try {
        form.button->load(PropertyBag::fromJson(GetParam().json));
        FAIL() << "loaded " << GetParam().json;
    } catch (const PropertyError &error) {
        // Both the key accessor and the what() text must name the key.
        EXPECT_EQ(error.key(), QString::fromLatin1(GetParam().key));
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(GetParam().key)) << error.what();
    }
}

// Covers wrong JSON types, a non-integer number for an int, a font without a name or with a string
// bold flag, a colour of 4294967296, one past the 32-bit unsigned range, a MousePointer outside 16
// bits, and pictures whose kind and data load cannot accept.
INSTANTIATE_TEST_SUITE_P(
    EveryKey, VxButtonWrongType,
    ::testing::Values(
        WrongTypeCase{R"({"buttonstyle": "7"})", "ButtonStyle"},
        WrongTypeCase{R"({"buttonstyle": 2.5})", "ButtonStyle"},
        WrongTypeCase{R"({"showfocusrect": 1})", "ShowFocusRect"},
        WrongTypeCase{R"({"font": "Tahoma"})", "Font"},
        WrongTypeCase{R"({"font": {"size": 8}})", "Font"},
        WrongTypeCase{R"({"font": {"name": "Tahoma", "size": 8, "bold": "yes"}})", "Font"},
        WrongTypeCase{R"({"backcolor": 4294967296})", "BackColor"},
        WrongTypeCase{R"({"enabled": "true"})", "Enabled"},
        WrongTypeCase{R"({"caption": 5})", "Caption"}, WrongTypeCase{R"({"value": null})", "Value"},
        WrongTypeCase{R"({"mousepointer": 70000})", "MousePointer"},
        WrongTypeCase{R"({"mouseicon": {"kind": "cursor", "data": ""}})", "MouseIcon"},
        WrongTypeCase{R"({"picture": {"kind": "bitmap", "data": "not base64!"}})", "Picture"},
        WrongTypeCase{R"({"picture": {"kind": "icon", "data": "AAAA"}})", "Picture"},
        WrongTypeCase{R"({"maskcolor": [224]})", "MaskColor"},
        WrongTypeCase{R"({"usemaskcolor": "true"})", "UseMaskCOlor"},
        WrongTypeCase{R"({"checkboxmode": []})", "CheckBoxMode"},
        WrongTypeCase{R"({"picturealign": true})", "PictureAlign"},
        WrongTypeCase{R"({"captionalign": {}})", "CaptionAlign"},
        WrongTypeCase{R"({"forecolor": "0xFF"})", "ForeColor"}));

TEST(VxButtonPersistence, LoadingStopsAtAWrongType) {
    Form form;
    form.button->initNew();
    EffectLog log(*form.button);
    // The keys load reads before Font are applied and kept and Caption, read after it, is not;
    // this is the order load reads keys in, not their order in the text, and a failed load emits
    // no region, redraw or propertyChanged.
    EXPECT_THROW(form.button->load(PropertyBag::fromJson(
                     R"({"buttonstyle": 7, "showfocusrect": true, "font": 12, "caption": "X"})")),
                 PropertyError);
    EXPECT_EQ(form.button->ButtonStyle(), 7) << "taken before the bad key";
    EXPECT_TRUE(form.button->ShowFocusRect());
    EXPECT_EQ(form.button->Caption(), QStringLiteral("vxbutton2")) << "never reached";
    EXPECT_TRUE(log.entries.isEmpty()) << "no resize after a failed load";
}

} // namespace
} // namespace vx
