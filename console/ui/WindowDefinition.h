#pragma once

#include <QColor>
#include <QFont>
#include <QJsonObject>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

namespace sc {

// One control of a window definition. Geometry is in twips, the definition's unit:
// kTwipsPerPixel of them make a pixel.
struct ControlDefinition {
    QString kind; // "timer", "label", "picture", "button", "vxbutton"
    QString name;
    QString caption;
    QRect twips;
    std::optional<QFont> font; // none: the window's font
    bool visible = true;
    int tabIndex = -1; // -1: not in the tab order
    Qt::Alignment alignment = Qt::AlignLeft;
    QColor foreColor;
    int interval = 0;       // timers, ms
    bool enabled = true;    // timers
    QString image;          // pictures: resource path
    QJsonObject properties; // vxbutton: the saved property bag
};

// A window as its definition file describes it: size, colours, font, icon and every control
// in creation order.
struct WindowDefinition {
    QString name;
    QSize clientTwips;
    QColor backColor;
    QFont font;
    QString icon;
    QList<ControlDefinition> controls;

    static std::optional<WindowDefinition> fromJson(const QByteArray &json, QString *error);
    static std::optional<WindowDefinition> fromFile(const QString &path, QString *error);
};

constexpr int kTwipsPerPixel = 15;

// Twips to whole pixels, rounded to nearest with ties to even.
int twipsToPixels(int twips);
QRect twipsToPixels(const QRect &twips);

// A font from its definition: {"name", "size" (points), "bold", "italic", "underline",
// "strikethrough", "charset"}.
QFont fontFromJson(const QJsonObject &json);

} // namespace sc
