#include "db/Currency.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace sc {

namespace {

// The largest magnitude a currency value holds, in ten-thousandths.
constexpr qint64 kMaxUnits = 922337203685477'5807LL;

std::optional<qint64> unitsOfDouble(double value) {
    if (!std::isfinite(value))
        return std::nullopt;
    // nearbyint rounds a tie to even under the default rounding mode.
    const double units = std::nearbyint(value * 10000.0);
    if (std::fabs(units) >= double(kMaxUnits))
        return std::nullopt;
    return qint64(units);
}

// Exact for decimal text such as the server gives for a DECIMAL column.
std::optional<qint64> unitsOfDecimalText(const QString &text) {
    static const QRegularExpression decimal(
        QStringLiteral("^\\s*([+-]?)0*(\\d*)(?:\\.(\\d*))?\\s*$"));
    static const QRegularExpression digit(QStringLiteral("\\d"));
    static const QRegularExpression nonZero(QStringLiteral("[1-9]"));
    const QRegularExpressionMatch match = decimal.match(text);
    if (!match.hasMatch() || !text.contains(digit))
        return std::nullopt;
    const QString whole = match.captured(2);
    const QString fraction = match.captured(3);
    if (whole.size() > 15 || whole.toLongLong() > kMaxUnits / 10000)
        return std::nullopt;
    qint64 fractionUnits = (fraction + QStringLiteral("0000")).left(4).toLongLong();
    // The digits beyond the fourth round: above half up, below down, a tie to the even place.
    const QString rest = fraction.mid(4);
    if (!rest.isEmpty() && rest[0] >= QLatin1Char('5')) {
        const bool tie = rest[0] == QLatin1Char('5') && !rest.mid(1).contains(nonZero);
        if (!tie || fractionUnits % 2 != 0)
            ++fractionUnits;
    }
    const qint64 units = whole.toLongLong() * 10000;
    if (fractionUnits > kMaxUnits - units)
        return std::nullopt;
    return match.captured(1) == QLatin1String("-") ? -(units + fractionUnits)
                                                   : units + fractionUnits;
}

} // namespace

std::optional<Currency> Currency::fromValue(const QVariant &value) {
    if (value.isNull())
        return std::nullopt;
    std::optional<qint64> units;
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        units = unitsOfDecimalText(value.toString());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        units = unitsOfDouble(value.toDouble());
        break;
    default: {
        const QString text = value.toString();
        units = unitsOfDecimalText(text);
        if (!units) {
            // Only the C form: "1,500" could mean either of two values.
            QLocale c = QLocale::c();
            c.setNumberOptions(QLocale::RejectGroupSeparator);
            bool ok = false;
            const double number = c.toDouble(text.trimmed(), &ok);
            if (ok)
                units = unitsOfDouble(number);
        }
    }
    }
    if (!units)
        return std::nullopt;
    return Currency(*units);
}

} // namespace sc
