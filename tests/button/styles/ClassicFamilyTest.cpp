/*
 * Checks how the Classic, Flat, PopUp and ThinPopUp styles paint a 12 x 10 button over the default
 * face. Each painted surface is turned into a character picture through kLegend and compared with
 * an expected string. One parameterised suite covers state, focus, default, design mode, inactive
 * form, a missing focus rectangle and the checked flags, building each case by wrapping
 * buttonInputs in the support helpers. A separate test checks that the face and edge colours come
 * from backColor and the system colour table.
 */
#include "StyleTestSupport.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace test;

// Pictures of a 12 x 10 button over the default face:
//   . face        , checked face (face + 5)    f focus dot (inverted face)
//   h highlight   l light   s shadow (also grey text and the pressed grey)   d dark shadow
//   k black       a application workspace
const sc::test::PixelLegend kLegend{
    {'.', qRgb(236, 233, 216)}, {',', qRgb(241, 238, 221)}, {'f', qRgb(19, 22, 39)},
    {'h', qRgb(255, 255, 255)}, {'l', qRgb(241, 239, 226)}, {'s', qRgb(172, 168, 153)},
    {'d', qRgb(113, 111, 100)}, {'k', qRgb(0, 0, 0)},       {'a', qRgb(128, 128, 128)},
};

// Classic's raised edge has two rings: light outside and white inside on the top and left, dark
// shadow outside and shadow inside on the bottom and right. That leaves an 8 x 6 face in columns 2
// to 9 and rows 2 to 7. Classic Normal, Classic Hot and PopUp Hot all expect this picture.
const char *const kRaised = "llllllllllld\n"
                            "lhhhhhhhhhsd\n"
                            "lh........sd\n"
                            "lh........sd\n"
                            "lh........sd\n"
                            "lh........sd\n"
                            "lh........sd\n"
                            "lh........sd\n"
                            "lssssssssssd\n"
                            "dddddddddddd\n";

// The dark outline of a focused or default Classic button: a black ring, then the
// application workspace colour where the raised edge, moved one pixel in, has its dark side.
const char *const kOutlined = "kkkkkkkkkkkk\n"
                              "khhhhhhhhsak\n"
                              "kh.......sak\n"
                              "kh.......sak\n"
                              "kh.......sak\n"
                              "kh.......sak\n"
                              "kh.......sak\n"
                              "ksssssssssak\n"
                              "kaaaaaaaaaak\n"
                              "kkkkkkkkkkkk\n";

// This is kOutlined with the focus dots, a dotted rectangle over columns 4 to 7 and rows 4 to 5
// whose dots fall where x + y is even. Each dot is 255 minus the face in every channel, (19, 22,
// 39). PopUp and pressed Classic show the same dots.
const char *const kOutlinedWithDots = "kkkkkkkkkkkk\n"
                                      "khhhhhhhhsak\n"
                                      "kh.......sak\n"
                                      "kh.......sak\n"
                                      "kh..f.f..sak\n"
                                      "kh...f.f.sak\n"
                                      "kh.......sak\n"
                                      "ksssssssssak\n"
                                      "kaaaaaaaaaak\n"
                                      "kkkkkkkkkkkk\n";

// Flat's one-pixel edge is white on the top and left and shadow on the bottom and right, with face
// inside. Flat Normal, Flat Hot and ThinPopUp Hot expect it.
const char *const kThinRaised = "hhhhhhhhhhhs\n"
                                "h..........s\n"
                                "h..........s\n"
                                "h..........s\n"
                                "h..........s\n"
                                "h..........s\n"
                                "h..........s\n"
                                "h..........s\n"
                                "h..........s\n"
                                "ssssssssssss\n";

// Flat and ThinPopUp pressed: the grey frame one pixel larger than the white one.
const char *const kSunkenBorder = "ssssssssssss\n"
                                  "s..........h\n"
                                  "s..........h\n"
                                  "s..........h\n"
                                  "s..........h\n"
                                  "s..........h\n"
                                  "s..........h\n"
                                  "s..........h\n"
                                  "s..........h\n"
                                  "shhhhhhhhhhh\n";

// PopUp's pressed edge reverses the sides of kRaised: shadow then dark shadow on the top and left,
// white then light on the bottom and right.
const char *const kSunken = "sssssssssssh\n"
                            "sdddddddddlh\n"
                            "sd........lh\n"
                            "sd........lh\n"
                            "sd........lh\n"
                            "sd........lh\n"
                            "sd........lh\n"
                            "sd........lh\n"
                            "sllllllllllh\n"
                            "hhhhhhhhhhhh\n";

// This is kSunken with the checked face (default face + 5) inside. Checked Classic without the
// focus mark, checked Flat and checked PopUp all end here, even when Hot or focused.
const char *const kCheckedSunken = "sssssssssssh\n"
                                   "sdddddddddlh\n"
                                   "sd,,,,,,,,lh\n"
                                   "sd,,,,,,,,lh\n"
                                   "sd,,,,,,,,lh\n"
                                   "sd,,,,,,,,lh\n"
                                   "sd,,,,,,,,lh\n"
                                   "sd,,,,,,,,lh\n"
                                   "sllllllllllh\n"
                                   "hhhhhhhhhhhh\n";

// PopUp and ThinPopUp at rest draw no edge, so the whole surface is face.
const char *const kFaceOnly = "............\n"
                              "............\n"
                              "............\n"
                              "............\n"
                              "............\n"
                              "............\n"
                              "............\n"
                              "............\n"
                              "............\n"
                              "............\n";

using Case = LookCase<const char *>;

// Each Case pairs a name with the paint inputs and the picture those inputs must produce.
class ClassicFamily : public testing::TestWithParam<Case> {};

TEST_P(ClassicFamily, PaintsTheLookOfItsStyleStateAndMarks) {
    // Every case paints the same 12 x 10 size, so all pictures share one 10-row layout.
    const PaintedButton button(GetParam().inputs, 12, 10);
    EXPECT_EQ(picture(button, kLegend), GetParam().expected);
}

// These short aliases keep each entry of the case list below on few lines.
constexpr ButtonStyle kClassic = ButtonStyle::Classic;
constexpr ButtonStyle kFlat = ButtonStyle::Flat;
constexpr ButtonStyle kPopUp = ButtonStyle::PopUp;
constexpr ButtonStyle kThinPopUp = ButtonStyle::ThinPopUp;
constexpr DrawingState kNormal = DrawingState::Normal;
constexpr DrawingState kHot = DrawingState::Hot;
constexpr DrawingState kPressed = DrawingState::Pressed;

// The list fixes these outcomes. Hot changes nothing on Classic or Flat, while PopUp and ThinPopUp
// draw edges only when Hot or Pressed. A focused Classic, like the ClassicDefaultWithoutFocus
// case, gets the black outline and the dots; design mode, a missing focus rectangle or an inactive
// form keeps the outline but drops the dots. Classic both pressed and focused trades the edges for
// a black ring and a shadow frame. Flat's dots form a larger rectangle, over columns 3 to 8 and
// rows 3 to 6. A focused, checked ThinPopUp shows only the checked face.
INSTANTIATE_TEST_SUITE_P(
    Looks, ClassicFamily,
    testing::Values(
        Case{"ClassicNormal", buttonInputs(kClassic, kNormal), kRaised},
        Case{"ClassicHot", buttonInputs(kClassic, kHot), kRaised},
        Case{"ClassicFocused", focused(buttonInputs(kClassic, kNormal)), kOutlinedWithDots},
        Case{"ClassicDefaultWithoutFocus", defaultInActiveForm(buttonInputs(kClassic, kNormal)),
             kOutlinedWithDots},
        Case{"ClassicDefaultInDesignMode",
             designMode(defaultInActiveForm(buttonInputs(kClassic, kNormal))), kOutlined},
        Case{"ClassicFocusedWithoutFocusRect",
             withoutFocusRect(focused(buttonInputs(kClassic, kHot))), kOutlined},
        Case{"ClassicFocusedInInactiveForm", formInactive(focused(buttonInputs(kClassic, kNormal))),
             kOutlined},
        Case{"ClassicPressedFocused", focused(buttonInputs(kClassic, kPressed)),
             "kkkkkkkkkkkk\n"
             "kssssssssssk\n"
             "ks........sk\n"
             "ks........sk\n"
             "ks..f.f...sk\n"
             "ks...f.f..sk\n"
             "ks........sk\n"
             "ks........sk\n"
             "kssssssssssk\n"
             "kkkkkkkkkkkk\n"},
        // The solid frame at (4, 4)-(W - 3, H - 3) is Classic's focus mark when checked.
        Case{"ClassicCheckedFocused", focused(checked(buttonInputs(kClassic, kNormal))),
             "sssssssssssh\n"
             "sdddddddddlh\n"
             "sd,,,,,,,,lh\n"
             "sd,,,,,,,,lh\n"
             "sd,,aaaaa,lh\n"
             "sd,,a,,,a,lh\n"
             "sd,,aaaaa,lh\n"
             "sd,,,,,,,,lh\n"
             "sllllllllllh\n"
             "hhhhhhhhhhhh\n"},
        Case{"ClassicCheckedFocusedWithoutFocusRect",
             withoutFocusRect(focused(checked(buttonInputs(kClassic, kHot)))), kCheckedSunken},
        Case{"FlatNormal", buttonInputs(kFlat, kNormal), kThinRaised},
        Case{"FlatHot", buttonInputs(kFlat, kHot), kThinRaised},
        Case{"FlatPressed", buttonInputs(kFlat, kPressed), kSunkenBorder},
        Case{"FlatFocused", focused(buttonInputs(kFlat, kNormal)),
             "hhhhhhhhhhhs\n"
             "h..........s\n"
             "h..........s\n"
             "h..f.f.f...s\n"
             "h.......f..s\n"
             "h..f.......s\n"
             "h...f.f.f..s\n"
             "h..........s\n"
             "h..........s\n"
             "ssssssssssss\n"},
        // No focus rectangle and no solid frame: the checked look stops at the edge.
        Case{"FlatCheckedFocused", focused(checked(buttonInputs(kFlat, kNormal))), kCheckedSunken},
        Case{"PopUpNormal", buttonInputs(kPopUp, kNormal), kFaceOnly},
        Case{"PopUpHot", buttonInputs(kPopUp, kHot), kRaised},
        Case{"PopUpPressed", buttonInputs(kPopUp, kPressed), kSunken},
        Case{"PopUpFocused", focused(buttonInputs(kPopUp, kNormal)),
             "............\n"
             "............\n"
             "............\n"
             "............\n"
             "....f.f.....\n"
             ".....f.f....\n"
             "............\n"
             "............\n"
             "............\n"
             "............\n"},
        Case{"PopUpChecked", checked(buttonInputs(kPopUp, kHot)), kCheckedSunken},
        Case{"ThinPopUpNormal", buttonInputs(kThinPopUp, kNormal), kFaceOnly},
        Case{"ThinPopUpHot", buttonInputs(kThinPopUp, kHot), kThinRaised},
        Case{"ThinPopUpPressed", buttonInputs(kThinPopUp, kPressed), kSunkenBorder},
        Case{"ThinPopUpChecked", focused(checked(buttonInputs(kThinPopUp, kNormal))),
             ",,,,,,,,,,,,\n"
             ",,,,,,,,,,,,\n"
             ",,,,,,,,,,,,\n"
             ",,,,,,,,,,,,\n"
             ",,,,,,,,,,,,\n"
             ",,,,,,,,,,,,\n"
             ",,,,,,,,,,,,\n"
             ",,,,,,,,,,,,\n"
             ",,,,,,,,,,,,\n"
             ",,,,,,,,,,,,\n"}),
    CaseName());

TEST(ClassicFamilyColors, FaceAndEdgesFollowBackColorAndTheSystemColourTable) {
    PaintInputs inputs = buttonInputs(ButtonStyle::Classic, DrawingState::Normal);
    // A back colour far from the default face shows that the face pixel follows backColor, not the
    // system colour table.
    inputs.backColor = rgb(10, 100, 250);
    const PaintedButton plain(inputs, 12, 10);
    EXPECT_EQ(plain.at(5, 5), rgb(10, 100, 250));
    // The outer top-left and bottom-right corners of the raised edge come from the light and
    // dark-shadow system colours, passed through TranslateColor.
    EXPECT_EQ(plain.at(0, 0), TranslateColor(systemColor(COLOR_3DLIGHT)));
    EXPECT_EQ(plain.at(11, 9), TranslateColor(systemColor(COLOR_3DDKSHADOW)));

    // The checked face adds 5 to every channel and clamps at 255.
    const PaintedButton checkedButton(checked(inputs), 12, 10);
    // (10, 100, 250) plus 5 in each channel gives (15, 105, 255).
    EXPECT_EQ(checkedButton.at(5, 5), rgb(15, 105, 255));
}

} // namespace
} // namespace vx
