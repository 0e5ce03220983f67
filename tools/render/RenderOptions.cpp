/*
 * Parses the render tool's command line into RenderOptions. Every option except --design-mode
 * takes the next argument as its value, and a map from option name to setter lambda parses that
 * value and stores it. A repeated option simply overwrites the earlier value. Checks that span
 * options, and the loading of the picture file, wait until every argument has been read, so the
 * order of options never matters. Any bad input ends in UsageError, whose message starts with the
 * option's name.
 */
#include "RenderOptions.h"

#include "PictureFile.h"

#include <functional>
#include <map>

namespace vx {

namespace {

// Never returns, which lets value-returning parsers end with a call to it.
[[noreturn]] void fail(const QString &option, const QString &problem) {
    throw UsageError(QStringLiteral("%1: %2").arg(option, problem));
}

int parseInt(const QString &option, const QString &text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        fail(option, QStringLiteral("'%1' is not a whole number").arg(text));
    return value;
}

// Only the exact strings "0" and "1" are accepted; "true", "01" or an empty value fail.
bool parseFlag(const QString &option, const QString &text) {
    if (text == QLatin1String("0"))
        return false;
    if (text == QLatin1String("1"))
        return true;
    fail(option, QStringLiteral("'%1' is neither 0 nor 1").arg(text));
}

// 0xBBGGRR in hex or decimal; system colours 0x800000nn included, also as the negative
// decimal of their 32-bit pattern.
OleColor parseColor(const QString &option, const QString &text) {
    bool ok = false;
    const bool hex = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
    // The 0x prefix is case-insensitive. The range admits -2^31 up to 2^32 - 1, so both a 32-bit
    // pattern and its signed reading pass.
    const qlonglong value = hex ? text.mid(2).toLongLong(&ok, 16) : text.toLongLong(&ok, 10);
    if (!ok || value < -0x80000000LL || value > 0xFFFFFFFFLL)
        fail(option, QStringLiteral("'%1' is not a 32-bit colour").arg(text));
    // Negative values wrap through uint32: for example, -2147483633 becomes 0x8000000F, the same
    // colour as writing it in hex.
    return static_cast<OleColor>(static_cast<std::uint32_t>(value));
}

QSize parseSize(const QString &option, const QString &text) {
    // The split is on lowercase x only. "100x30" gives 100 by 30, while "100X30" or "1x2x3" fail
    // because they do not yield exactly two parts.
    const QStringList parts = text.split(QLatin1Char('x'));
    bool widthOk = false;
    bool heightOk = false;
    const int width = parts.size() == 2 ? parts[0].toInt(&widthOk) : 0;
    const int height = parts.size() == 2 ? parts[1].toInt(&heightOk) : 0;
    if (!widthOk || !heightOk || width <= 0 || height <= 0)
        fail(option, QStringLiteral("'%1' is not WxH with positive whole numbers").arg(text));
    return {width, height};
}

QFont parseFont(const QString &option, const QString &text) {
    // The last comma is the split point, so "A,B,10" is the font "A,B" at 10 points. A comma at
    // index 0 (no name) fails.
    const int comma = text.lastIndexOf(QLatin1Char(','));
    bool ok = false;
    const double points = comma > 0 ? text.mid(comma + 1).toDouble(&ok) : 0;
    if (!ok || points <= 0)
        fail(option, QStringLiteral("'%1' is not NAME,POINTS").arg(text));
    QFont font(text.left(comma));
    font.setPointSizeF(points);
    return font;
}

} // namespace

RenderOptions ParseRenderOptions(const QStringList &arguments) {
    RenderOptions o;
    std::optional<QString> picturePath;
    std::optional<PictureKind> pictureKind;

    using Setter = std::function<void(const QString &option, const QString &value)>;
    // Every setter receives the option's own name, so parse errors can name the flag that was
    // used.
    const std::map<QString, Setter> valued{
        {"--out", [&](auto &, auto &v) { o.out = v; }},
        {"--style", [&](auto &n, auto &v) { o.style = parseInt(n, v); }},
        {"--size", [&](auto &n, auto &v) { o.size = parseSize(n, v); }},
        {"--state",
         [&](auto &n, auto &v) {
             const int state = parseInt(n, v);
             if (state < 0 || state > 2)
                 fail(n, QStringLiteral("'%1' is not 0, 1 or 2").arg(v));
             // Values 0 to 2 are cast directly to DrawingState, so their order has to follow that
             // enum.
             o.look.drawingState = static_cast<DrawingState>(state);
         }},
        {"--back-color", [&](auto &n, auto &v) { o.backColor = parseColor(n, v); }},
        {"--fore-color", [&](auto &n, auto &v) { o.foreColor = parseColor(n, v); }},
        {"--container-color", [&](auto &n, auto &v) { o.containerColor = parseColor(n, v); }},
        {"--caption", [&](auto &, auto &v) { o.caption = v; }},
        {"--font", [&](auto &n, auto &v) { o.font = parseFont(n, v); }},
        {"--caption-align", [&](auto &n, auto &v) { o.captionAlign = parseInt(n, v); }},
        {"--picture", [&](auto &, auto &v) { picturePath = v; }},
        {"--picture-kind",
         [&](auto &n, auto &v) {
             if (v == QLatin1String("bitmap"))
                 pictureKind = PictureKind::Bitmap;
             else if (v == QLatin1String("icon"))
                 pictureKind = PictureKind::Icon;
             else
                 fail(n, QStringLiteral("'%1' is neither bitmap nor icon").arg(v));
         }},
        {"--picture-align", [&](auto &n, auto &v) { o.pictureAlign = parseInt(n, v); }},
        {"--mask-color", [&](auto &n, auto &v) { o.maskColor = parseColor(n, v); }},
        {"--use-mask-color", [&](auto &n, auto &v) { o.useMaskColor = parseFlag(n, v); }},
        {"--enabled", [&](auto &n, auto &v) { o.enabled = parseFlag(n, v); }},
        {"--checkbox", [&](auto &n, auto &v) { o.checkBoxMode = parseFlag(n, v); }},
        {"--value", [&](auto &n, auto &v) { o.value = parseFlag(n, v); }},
        {"--mouse-inside", [&](auto &n, auto &v) { o.look.mouseInside = parseFlag(n, v); }},
        {"--left-held", [&](auto &n, auto &v) { o.look.leftButtonHeld = parseFlag(n, v); }},
        {"--space-held", [&](auto &n, auto &v) { o.look.spaceHeld = parseFlag(n, v); }},
        {"--focus", [&](auto &n, auto &v) { o.look.hasFocus = parseFlag(n, v); }},
        {"--default", [&](auto &n, auto &v) { o.look.isDefault = parseFlag(n, v); }},
        {"--cues", [&](auto &n, auto &v) { o.look.focusCuesVisible = parseFlag(n, v); }},
        {"--show-focus-rect", [&](auto &n, auto &v) { o.showFocusRect = parseFlag(n, v); }},
        {"--name", [&](auto &, auto &v) { o.name = v; }},
        {"--load-properties", [&](auto &, auto &v) { o.loadProperties = v; }},
        {"--save-properties", [&](auto &, auto &v) { o.saveProperties = v; }},
    };

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // This is the only option without a value, so it is tested before the map lookup.
        if (argument == QLatin1String("--design-mode")) {
            o.designMode = true;
            continue;
        }
        const auto setter = valued.find(argument);
        if (setter == valued.end())
            throw UsageError(QStringLiteral("unknown argument '%1'").arg(argument));
        // An option given as the last argument has no value to consume.
        if (i + 1 >= arguments.size())
            fail(argument, QStringLiteral("a value is missing"));
        // The pre-increment consumes the value, so the loop's own ++i moves on to the next option.
        setter->second(argument, arguments[++i]);
    }

    // --out is the only required option, and it is checked after the loop so it may appear
    // anywhere.
    if (o.out.isEmpty())
        fail(QStringLiteral("--out"), QStringLiteral("the output file is required"));
    // A picture kind without a picture fails rather than being silently ignored.
    if (pictureKind && !picturePath)
        fail(QStringLiteral("--picture-kind"), QStringLiteral("needs --picture"));
    if (picturePath) {
        QString error;
        Picture picture = LoadPicture(*picturePath, &error);
        if (picture.isNone())
            fail(QStringLiteral("--picture"),
                 QStringLiteral("cannot read '%1': %2").arg(*picturePath, error));
        // An explicit kind overrides whatever kind LoadPicture chose for the file.
        if (pictureKind)
            picture.kind = *pictureKind;
        o.picture = picture;
    }
    return o;
}

QString RenderUsage() {
    return QStringLiteral(
        "usage: vxbutton-render --out FILE.png [--style N] [--size WxH] [--state 0|1|2]\n"
        "  [--back-color C] [--fore-color C] [--container-color C] [--caption TEXT]\n"
        "  [--font NAME,POINTS] [--caption-align N] [--picture FILE]\n"
        "  [--picture-kind bitmap|icon] [--picture-align N] [--mask-color C]\n"
        "  [--use-mask-color 0|1] [--enabled 0|1] [--checkbox 0|1] [--value 0|1]\n"
        "  [--mouse-inside 0|1] [--left-held 0|1] [--space-held 0|1] [--focus 0|1]\n"
        "  [--default 0|1] [--cues 0|1] [--show-focus-rect 0|1] [--design-mode]\n"
        "  [--name NAME] [--load-properties BAG.json] [--save-properties BAG.json]\n"
        "C is an OLE colour 0xBBGGRR, in hex or decimal (system colours 0x800000nn too).\n");
}

} // namespace vx
