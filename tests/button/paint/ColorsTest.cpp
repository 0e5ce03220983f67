/*
 * Tests the colour helpers. ShiftColor adds to each channel an offset derived from a fraction of
 * 255, clamping in the direction it moves. BlendColors averages two colours channel by channel,
 * with halves rounded to even. TranslateColor passes RGB values through and maps system-colour
 * indexes to fixed values, with -1 for the ones it does not know.
 */
#include "paint/Colors.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

struct OffsetCase {
    float amount;
    int offset;
};

// Every amount the painters use, with the offset its single-precision value adds.
constexpr OffsetCase kOffsets[] = {
    {0.01f, 3},  {0.02f, 5},  {0.03f, 8},  {0.04f, 10}, {0.05f, 13}, {0.06f, 15}, {0.07f, 18},
    {0.08f, 20}, {0.09f, 23}, {0.1f, 26},  {0.11f, 28}, {0.12f, 31}, {0.15f, 38}, {0.16f, 41},
    {0.17f, 43}, {0.2f, 51},  {0.23f, 59}, {0.25f, 64}, {0.26f, 66}, {0.28f, 71}, {0.3f, 77},
    {0.33f, 84}, {0.34f, 87}, {0.36f, 92}, {0.4f, 102},
};

TEST(ShiftColor, AddsTheFixedOffsetOfEachAmountBothWays) {
    for (const OffsetCase &c : kOffsets) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(ShiftColor(rgb(128, 128, 128), c.amount),
                  rgb(128 + c.offset, 128 + c.offset, 128 + c.offset));
        EXPECT_EQ(ShiftColor(rgb(128, 128, 128), -c.amount),
                  rgb(128 - c.offset, 128 - c.offset, 128 - c.offset));
    }
}

TEST(ShiftColor, ShiftsEachChannelOnItsOwnAndClampsOnlyTheWayItMoves) {
    struct Case {
        OleColor color;
        float amount;
        OleColor expected;
    };
    const Case cases[] = {
        {rgb(200, 200, 200), 0.3f, rgb(255, 255, 255)},
        {rgb(10, 100, 250), 0.3f, rgb(87, 177, 255)},
        {rgb(40, 40, 40), -0.34f, rgb(0, 0, 0)},
        {rgb(173, 209, 255), -0.34f, rgb(86, 122, 168)},
        {rgb(173, 209, 255), 0.09f, rgb(196, 232, 255)},
        {rgb(0, 0, 0), 0.0f, rgb(0, 0, 0)},
        {rgb(255, 255, 255), 0.0f, rgb(255, 255, 255)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.color << " " << c.amount);
        EXPECT_EQ(ShiftColor(c.color, c.amount), c.expected);
    }
}

TEST(ShiftColor, MinusOneHalfIsTheOneTieAndRoundsToEven) {
    // 255 - 127.5 = 127.5 -> 128; 254 - 127.5 = 126.5 -> 126; -127.5 -> -128, clamped to 0.
    EXPECT_EQ(ShiftColor(rgb(255, 254, 0), -0.5f), rgb(128, 126, 0));
    // 253 - 127.5 = 125.5 goes to 126, 252 - 127.5 = 124.5 goes to 124, and 128 - 127.5 = 0.5 goes
    // to 0.
    EXPECT_EQ(ShiftColor(rgb(253, 252, 128), -0.5f), rgb(126, 124, 0));
}

TEST(BlendColors, AveragesChannelsWithHalvesToEven) {
    // The halves go to even: (1 + 2) / 2 = 1.5 becomes 2, 2.5 becomes 2 and 3.5 becomes 4.
    EXPECT_EQ(BlendColors(rgb(1, 2, 3), rgb(2, 3, 4)), rgb(2, 2, 4));
    EXPECT_EQ(BlendColors(rgb(0, 255, 254), rgb(255, 0, 255)), rgb(128, 128, 254));
    EXPECT_EQ(BlendColors(rgb(196, 232, 255), rgb(255, 255, 255)), rgb(226, 244, 255));
    EXPECT_EQ(BlendColors(rgb(10, 20, 30), rgb(10, 20, 30)), rgb(10, 20, 30));
}

TEST(TranslateColor, PassesRgbAndLooksUpSystemColors) {
    EXPECT_EQ(TranslateColor(rgb(173, 209, 255)), rgb(173, 209, 255));
    EXPECT_EQ(TranslateColor(systemColor(COLOR_BTNFACE)), rgb(236, 233, 216));
    EXPECT_EQ(TranslateColor(systemColor(COLOR_BTNTEXT)), rgb(0, 0, 0));
    EXPECT_EQ(TranslateColor(systemColor(COLOR_GRAYTEXT)), rgb(172, 168, 153));
    EXPECT_EQ(TranslateColor(systemColor(COLOR_APPWORKSPACE)), rgb(128, 128, 128));
    EXPECT_EQ(TranslateColor(systemColor(200)), -1);
    EXPECT_EQ(TranslateColor(0x01000005), -1);
}

} // namespace
} // namespace vx
