#pragma once

#include <QVariant>
#include <optional>

namespace sc {

// A currency value: fixed point with four decimal places, as the lab restore takes a cost.
// More decimal places round to the nearest, a tie to the even last place.
class Currency {
public:
    // The currency value of a number or of a number's text ("12.50", "-3", "1.5e3"); nothing
    // when the value is not a number or lies outside the currency range.
    static std::optional<Currency> fromValue(const QVariant &value);

    // Ten-thousandths of the unit.
    qint64 units() const { return units_; }
    // The nearest double; its shortest text is the value without trailing zeros ("12.5").
    double toDouble() const { return double(units_) / 10000.0; }

private:
    explicit Currency(qint64 units) : units_(units) {}
    qint64 units_;
};

} // namespace sc
