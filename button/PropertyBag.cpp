/*
 * Keeps properties in one QJsonObject and lower-cases every key on each access, on load and on
 * write, read or lookup. Writers turn values into JSON and drop those equal to their default.
 * Readers fetch the stored value, return the caller's default when it is absent, and otherwise
 * check its JSON type. A check that fails goes through wrongType, which throws PropertyError
 * naming the key, what was expected and, through describe, what was found. Fonts and pictures are
 * converted by helper pairs that mirror each other, so a bag written by toJson reads back through
 * fromJson.
 */
#include "PropertyBag.h"

#include "PropertyError.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>
#include <limits>

namespace vx {

namespace {

QString describe(const QJsonValue &value) {
    // Describes a found value for error messages; an absent member is Undefined and reads as
    // "nothing". For example, a font without "name" reports "expected the font's "name" as a
    // string, found nothing".
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("a Boolean");
    case QJsonValue::Double:
        return QStringLiteral("the number %1").arg(value.toDouble());
    case QJsonValue::String:
        return QStringLiteral("the string \"%1\"").arg(value.toString());
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nothing");
}

// Marked noreturn so each check can be followed directly by the code that assumes the type is
// right.
[[noreturn]] void wrongType(const QString &key, const QString &expected, const QJsonValue &found) {
    throw PropertyError(key,
                        QStringLiteral("expected %1, found %2").arg(expected, describe(found)));
}

// An optional Boolean member of a font object.
bool fontFlag(const QString &key, const QJsonObject &font, const QString &member) {
    const QJsonValue value = font.value(member);
    // A missing flag means false; a flag that is present but not a Boolean is an error rather than
    // false.
    if (value.isUndefined())
        return false;
    if (!value.isBool())
        wrongType(key, QStringLiteral("true or false for the font's \"%1\"").arg(member), value);
    return value.toBool();
}

bool sameFont(const QFont &a, const QFont &b) {
    // Only the members that fontToJson writes are compared, so fonts that differ only in other
    // QFont attributes count as equal and writeFont drops them as defaults.
    return a.family() == b.family() && a.pointSizeF() == b.pointSizeF() && a.bold() == b.bold() &&
           a.italic() == b.italic() && a.underline() == b.underline() &&
           a.strikeOut() == b.strikeOut();
}

QJsonObject fontToJson(const QFont &font) {
    // Qt fonts carry no character set; 0 keeps the member that other readers of the format
    // expect.
    return {{QStringLiteral("name"), font.family()},
            {QStringLiteral("size"), font.pointSizeF()},
            {QStringLiteral("bold"), font.bold()},
            {QStringLiteral("italic"), font.italic()},
            {QStringLiteral("underline"), font.underline()},
            {QStringLiteral("strikethrough"), font.strikeOut()},
            {QStringLiteral("charset"), 0}};
}

QFont fontFromJson(const QString &key, const QJsonValue &value) {
    if (!value.isObject())
        wrongType(key, QStringLiteral("a font object"), value);
    const QJsonObject object = value.toObject();
    const QJsonValue name = object.value(QStringLiteral("name"));
    if (!name.isString())
        wrongType(key, QStringLiteral("the font's \"name\" as a string"), name);
    const QJsonValue size = object.value(QStringLiteral("size"));
    // The size must be a number above zero: 0, a negative number or the string "12" all throw.
    if (!size.isDouble() || size.toDouble() <= 0)
        wrongType(key, QStringLiteral("the font's \"size\" as a positive number of points"), size);
    const QJsonValue charset = object.value(QStringLiteral("charset"));
    // charset is checked for type only and then ignored, because QFont has no place for it.
    if (!charset.isUndefined() && !charset.isDouble())
        wrongType(key, QStringLiteral("the font's \"charset\" as a number"), charset);

    // Starts from a default QFont, so any attribute not stored here takes that font's value.
    QFont font;
    font.setFamily(name.toString());
    font.setPointSizeF(size.toDouble());
    font.setBold(fontFlag(key, object, QStringLiteral("bold")));
    font.setItalic(fontFlag(key, object, QStringLiteral("italic")));
    font.setUnderline(fontFlag(key, object, QStringLiteral("underline")));
    font.setStrikeOut(fontFlag(key, object, QStringLiteral("strikethrough")));
    return font;
}

const QString kBitmap = QStringLiteral("bitmap");
const QString kIcon = QStringLiteral("icon");

QJsonValue pictureToJson(const Picture &picture) {
    if (picture.isNone())
        return QJsonValue::Null;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Whatever format the image came from, it is stored as PNG; the kind travels separately in the
    // object.
    picture.image.save(&buffer, "PNG");
    return QJsonObject{
        {QStringLiteral("kind"), picture.kind == PictureKind::Icon ? kIcon : kBitmap},
        {QStringLiteral("data"), QString::fromLatin1(png.toBase64())}};
}

Picture pictureFromJson(const QString &key, const QJsonValue &value) {
    // A stored null yields an empty Picture, not the caller's default; the caller's default is
    // used only when the key is absent altogether.
    if (value.isNull())
        return {};
    if (!value.isObject())
        wrongType(key, QStringLiteral("a picture object"), value);
    const QJsonObject object = value.toObject();
    const QJsonValue kind = object.value(QStringLiteral("kind"));
    // Comparison is exact, so "Icon" or "BITMAP" are rejected.
    if (kind != QJsonValue(kBitmap) && kind != QJsonValue(kIcon))
        wrongType(key, QStringLiteral("the picture's \"kind\" as \"bitmap\" or \"icon\""), kind);
    const QJsonValue data = object.value(QStringLiteral("data"));
    if (!data.isString())
        wrongType(key, QStringLiteral("the picture's \"data\" as a base64 string"), data);
    // Strict decoding returns no value on any invalid base64 character, and that case is reported
    // together with image data that loadFromData cannot recognise.
    const auto decoded = QByteArray::fromBase64Encoding(data.toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    Picture picture;
    // The kind comes from the JSON member, not from the decoded image, and the image keeps
    // whatever format it was loaded in.
    picture.kind = kind == QJsonValue(kIcon) ? PictureKind::Icon : PictureKind::Bitmap;
    if (!decoded || !picture.image.loadFromData(*decoded))
        throw PropertyError(key, QStringLiteral("the picture's \"data\" is not a readable image"));
    return picture;
}

} // namespace

PropertyBag PropertyBag::fromJson(const QByteArray &json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // The message carries Qt's reason and the byte offset where parsing stopped.
    if (error.error != QJsonParseError::NoError)
        throw PropertyError({}, QStringLiteral("malformed property document: %1 at offset %2")
                                    .arg(error.errorString())
                                    .arg(error.offset));
    if (!document.isObject())
        throw PropertyError({}, QStringLiteral("a property document must be a JSON object"));
    return fromJsonObject(document.object());
}

PropertyBag PropertyBag::fromJsonObject(const QJsonObject &object) {
    PropertyBag bag;
    for (auto it = object.begin(); it != object.end(); ++it)
        bag.values_.insert(it.key().toLower(), it.value());
    return bag;
}

QByteArray PropertyBag::toJson() const { return QJsonDocument(values_).toJson(); }

bool PropertyBag::contains(const QString &key) const { return values_.contains(key.toLower()); }

void PropertyBag::write(const QString &key, bool isDefault, const QJsonValue &value) {
    // A default value removes any older entry, so changing a property back to its default leaves
    // no trace of the earlier value.
    if (isDefault)
        values_.remove(key.toLower());
    else
        values_.insert(key.toLower(), value);
}

QJsonValue PropertyBag::stored(const QString &key) const { return values_.value(key.toLower()); }

void PropertyBag::writeInt(const QString &key, qint32 value, qint32 defaultValue) {
    // For example, writeInt("MousePointer", 0, 0) removes the key, and readInt("MousePointer", 0)
    // then returns 0 again from its default.
    write(key, value == defaultValue, value);
}

void PropertyBag::writeBool(const QString &key, bool value, bool defaultValue) {
    write(key, value == defaultValue, value);
}

void PropertyBag::writeString(const QString &key, const QString &value,
                              const QString &defaultValue) {
    write(key, value == defaultValue, value);
}

void PropertyBag::writeFont(const QString &key, const QFont &value, const QFont &defaultValue) {
    write(key, sameFont(value, defaultValue), fontToJson(value));
}

void PropertyBag::writePicture(const QString &key, const Picture &value,
                               const Picture &defaultValue) {
    write(key, value == defaultValue, pictureToJson(value));
}

qint32 PropertyBag::readInt(const QString &key, qint32 defaultValue) const {
    const QJsonValue value = stored(key);
    if (value.isUndefined())
        return defaultValue;
    const double number = value.toDouble();
    if (!value.isDouble() || number != std::trunc(number) ||
        number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<qint32>::max())
        wrongType(key, QStringLiteral("a 32-bit integer"), value);
    return static_cast<qint32>(number);
}

bool PropertyBag::readBool(const QString &key, bool defaultValue) const {
    const QJsonValue value = stored(key);
    if (value.isUndefined())
        return defaultValue;
    if (!value.isBool())
        wrongType(key, QStringLiteral("true or false"), value);
    return value.toBool();
}

QString PropertyBag::readString(const QString &key, const QString &defaultValue) const {
    const QJsonValue value = stored(key);
    if (value.isUndefined())
        return defaultValue;
    if (!value.isString())
        wrongType(key, QStringLiteral("a string"), value);
    return value.toString();
}

QFont PropertyBag::readFont(const QString &key, const QFont &defaultValue) const {
    const QJsonValue value = stored(key);
    // A stored font is validated fully on read, so a malformed font throws even when the caller
    // supplies a default.
    return value.isUndefined() ? defaultValue : fontFromJson(key, value);
}

Picture PropertyBag::readPicture(const QString &key, const Picture &defaultValue) const {
    const QJsonValue value = stored(key);
    return value.isUndefined() ? defaultValue : pictureFromJson(key, value);
}

} // namespace vx
