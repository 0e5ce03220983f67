/*
 * Turns a window definition's JSON into a WindowDefinition and converts its twips to pixels.
 * fromFile reads the whole file and passes the bytes to fromJson. fromJson fails as a whole, with
 * the reason in *error when error is given, if the document is not an object or if any control
 * lacks a kind or a name. Any other missing key takes a default, such as 0, an empty string, an
 * invalid colour, true for visible and enabled, or -1 for tabIndex.
 */
#include "ui/WindowDefinition.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

namespace sc {

int twipsToPixels(int twips) {
    // For example, 1440 twips give 96 pixels, and 22 twips give 1.47, which rounds to 1.
    return static_cast<int>(std::nearbyint(static_cast<double>(twips) / kTwipsPerPixel));
}

// Each field is rounded on its own, so edges can drift: x=22 and width=22 give 1 and 1, a right
// edge at 2, though 44 twips round to 3.
QRect twipsToPixels(const QRect &twips) {
    return {twipsToPixels(twips.x()), twipsToPixels(twips.y()), twipsToPixels(twips.width()),
            twipsToPixels(twips.height())};
}

QFont fontFromJson(const QJsonObject &json) {
    QFont font(json.value("name").toString());
    // A missing or non-numeric size gives 8.25 points; a missing name leaves the family empty.
    font.setPointSizeF(json.value("size").toDouble(8.25));
    font.setBold(json.value("bold").toBool());
    font.setItalic(json.value("italic").toBool());
    font.setUnderline(json.value("underline").toBool());
    font.setStrikeOut(json.value("strikethrough").toBool());
    return font;
}

namespace {

// Any text other than "center" or "right", or none, means left. Every result is also top-aligned.
Qt::Alignment alignmentFrom(const QString &text) {
    if (text == QLatin1String("center"))
        return Qt::AlignHCenter | Qt::AlignTop;
    if (text == QLatin1String("right"))
        return Qt::AlignRight | Qt::AlignTop;
    return Qt::AlignLeft | Qt::AlignTop;
}

QRect rectFrom(const QJsonObject &json) {
    return {json.value("left").toInt(), json.value("top").toInt(), json.value("width").toInt(),
            json.value("height").toInt()};
}

} // namespace

std::optional<WindowDefinition> WindowDefinition::fromJson(const QByteArray &json, QString *error) {
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    // A syntax error and well-formed JSON that is not an object both end here.
    if (!doc.isObject()) {
        if (error)
            *error = QStringLiteral("window definition: %1").arg(parseError.errorString());
        return std::nullopt;
    }
    const QJsonObject root = doc.object();
    WindowDefinition def;
    def.name = root.value("name").toString();
    def.clientTwips = {root.value("clientWidth").toInt(), root.value("clientHeight").toInt()};
    // An absent or unparsable colour gives an invalid QColor; frmMain sets a label's text colour
    // only when foreColor is valid.
    def.backColor = QColor(root.value("backColor").toString());
    def.font = fontFromJson(root.value("font").toObject());
    def.icon = root.value("icon").toString();
    for (const QJsonValue &value : root.value("controls").toArray()) {
        const QJsonObject c = value.toObject();
        ControlDefinition control;
        control.kind = c.value("kind").toString();
        control.name = c.value("name").toString();
        // One bad control rejects the whole definition; controls already read are dropped with it.
        if (control.kind.isEmpty() || control.name.isEmpty()) {
            if (error)
                *error = QStringLiteral("window definition: a control without kind or name");
            return std::nullopt;
        }
        control.caption = c.value("caption").toString();
        control.twips = rectFrom(c);
        // Without the key the font stays empty, so the control keeps the window's font.
        if (c.contains("font"))
            control.font = fontFromJson(c.value("font").toObject());
        control.visible = c.value("visible").toBool(true);
        control.tabIndex = c.value("tabIndex").toInt(-1);
        control.alignment = alignmentFrom(c.value("alignment").toString());
        control.foreColor = QColor(c.value("foreColor").toString());
        control.interval = c.value("interval").toInt();
        control.enabled = c.value("enabled").toBool(true);
        control.image = c.value("image").toString();
        control.properties = c.value("properties").toObject();
        // Appended in file order, which is the order frmMain creates the controls in.
        def.controls.append(control);
    }
    return def;
}

std::optional<WindowDefinition> WindowDefinition::fromFile(const QString &path, QString *error) {
    QFile file(path);
    // The error reads "path: reason", e.g. the file's path followed by Qt's text for the failure
    // to open it.
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    return fromJson(file.readAll(), error);
}

} // namespace sc
