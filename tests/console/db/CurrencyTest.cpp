/*
 * Checks Currency::fromValue on text, integer, double, empty and null values. Each case yields
 * either the expected count of units or no currency at all. A unit is one ten-thousandth, so
 * "12.50" gives 125000. Digits past the fourth place are rounded to the nearest unit, and a tie
 * goes to the even unit. Values outside the qint64 range and text that is not a number give
 * nothing.
 */
#include "db/Currency.h"

#include <gtest/gtest.h>

namespace sc {
namespace {

struct Case {
    const char *name;
    QVariant value;
    // Holds the expected units; nullopt means the value must be refused.
    std::optional<qint64> units; // nothing: not a currency value
    friend void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }
};

class CurrencyCases : public ::testing::TestWithParam<Case> {};

TEST_P(CurrencyCases, TakesFourDecimalPlacesRoundingTiesToEven) {
    const std::optional<Currency> currency = Currency::fromValue(GetParam().value);
    // Presence is compared first, so a value read when it should be refused, or the reverse, fails
    // here before any units are compared.
    ASSERT_EQ(currency.has_value(), GetParam().units.has_value());
    if (currency) {
        EXPECT_EQ(currency->units(), *GetParam().units);
    }
}

// "0.00005" lies exactly halfway between 0 and 1 and goes to the even 0, while "0.00015" lies
// between 1 and 2 and goes to 2. "922337203685477.5807" is the top of qint64, so one unit more
// does not fit.
INSTANTIATE_TEST_SUITE_P(
    Values, CurrencyCases,
    ::testing::Values(
        Case{"decimal_text", QVariant(QStringLiteral("12.50")), 125000},
        Case{"whole_text", QVariant(QStringLiteral("1500")), 15000000},
        Case{"negative_text", QVariant(QStringLiteral("-0.0001")), -1},
        Case{"tie_to_even_down", QVariant(QStringLiteral("0.00005")), 0},
        Case{"tie_to_even_up", QVariant(QStringLiteral("0.00015")), 2},
        Case{"above_tie", QVariant(QStringLiteral("0.000050001")), 1},
        Case{"below_half", QVariant(QStringLiteral("2.00004999")), 20000},
        Case{"largest", QVariant(QStringLiteral("922337203685477.5807")), 9223372036854775807LL},
        Case{"too_large", QVariant(QStringLiteral("922337203685477.5808")), std::nullopt},
        Case{"too_many_digits", QVariant(QStringLiteral("10000000000000000")), std::nullopt},
        Case{"exponent_text", QVariant(QStringLiteral("1.5e3")), 15000000},
        Case{"integer", QVariant(qlonglong(1500)), 15000000},
        Case{"double", QVariant(12.5), 125000},
        Case{"word", QVariant(QStringLiteral("twelve")), std::nullopt},
        Case{"decimal_comma", QVariant(QStringLiteral("12,5")), std::nullopt},
        Case{"empty", QVariant(QStringLiteral("")), std::nullopt},
        Case{"null", QVariant(), std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace sc
