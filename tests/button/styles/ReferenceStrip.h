#pragma once

#include "support/ReferenceImage.h"

#include <QImage>
#include <QPainter>
#include <QString>
#include <gtest/gtest.h>

#include <string>
#include <vector>

// The button's reference images: one PNG per name under tests/button/styles/reference/, each
// either one rendering or a strip of looks side by side. Record and compare them as
// sc::test::MatchesReferenceImage says.
namespace vx::test {

// Whether `image` matches reference/<name>.png.
inline testing::AssertionResult MatchesButtonReference(const QImage &image, const QString &name) {
    return sc::test::MatchesReferenceImage(
        image, QStringLiteral(SC_SOURCE_DIR "/tests/button/styles/reference/%1.png").arg(name));
}

// Looks of one height side by side, four transparent columns apart.
inline QImage sideBySide(const std::vector<QImage> &looks) {
    constexpr int kGap = 4;
    int width = kGap * (static_cast<int>(looks.size()) - 1);
    for (const QImage &look : looks)
        width += look.width();
    QImage strip(width, looks.front().height(), QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    int x = 0;
    for (const QImage &look : looks) {
        painter.drawImage(x, 0, look);
        x += look.width() + kGap;
    }
    return strip;
}

// Whether the looks side by side match reference/<name>.png.
inline testing::AssertionResult MatchesReferenceStrip(const std::vector<QImage> &looks,
                                                      const QString &name) {
    return MatchesButtonReference(sideBySide(looks), name);
}

// Names each instantiated test after the reference its case names: "blue-rim-looks" gives
// "bluerimlooks".
struct ReferenceTestName {
    template <typename Param>
    std::string operator()(const testing::TestParamInfo<Param> &info) const {
        return QString::fromLatin1(info.param.name).remove(QLatin1Char('-')).toStdString();
    }
};

} // namespace vx::test
