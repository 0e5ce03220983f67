#pragma once

#include "paint/Picture.h"

#include <QByteArray>
#include <QFont>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace vx {

// The store in which a container keeps a control's properties between sessions.
//
// Keys are compared without regard to case and kept in lower case, so "UseMaskCOlor" and
// "usemaskcolor" name one entry. Every write names a default: a value equal to it is left
// out of the store (and an older entry under that key is dropped), so a bag holds only what
// differs from the defaults. Every read names a default, returned when the key is absent.
//
// In JSON the bag is one object whose members are the keys: integers as numbers, Booleans as
// true/false, strings as strings, a font as {"name", "size" (points), "bold", "italic",
// "underline", "strikethrough", "charset"}, a picture as {"kind": "bitmap" | "icon", "data":
// the image file (PNG when written; any format Qt reads) in base64}.
//
// A stored value of the wrong type for its read (a string where a number belongs, a fraction
// or a number beyond 32 bits for an integer, a font without a name, image data that does not
// decode) throws PropertyError naming the key.
class PropertyBag {
public:
    // Throws PropertyError when the document is not JSON or not an object.
    static PropertyBag fromJson(const QByteArray &json);
    static PropertyBag fromJsonObject(const QJsonObject &object);
    QByteArray toJson() const;
    QJsonObject toJsonObject() const { return values_; }

    bool contains(const QString &key) const;
    QStringList keys() const { return values_.keys(); }
    bool isEmpty() const { return values_.isEmpty(); }

    void writeInt(const QString &key, qint32 value, qint32 defaultValue);
    void writeBool(const QString &key, bool value, bool defaultValue);
    void writeString(const QString &key, const QString &value, const QString &defaultValue);
    // Fonts compare by what is stored: name, size, bold, italic, underline, strikethrough.
    void writeFont(const QString &key, const QFont &value, const QFont &defaultValue);
    void writePicture(const QString &key, const Picture &value, const Picture &defaultValue);

    qint32 readInt(const QString &key, qint32 defaultValue) const;
    bool readBool(const QString &key, bool defaultValue) const;
    QString readString(const QString &key, const QString &defaultValue) const;
    QFont readFont(const QString &key, const QFont &defaultValue) const;
    Picture readPicture(const QString &key, const Picture &defaultValue) const;

private:
    void write(const QString &key, bool isDefault, const QJsonValue &value);
    // The stored value, or an undefined value when the key is absent.
    QJsonValue stored(const QString &key) const;

    QJsonObject values_;
};

} // namespace vx
