#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <optional>

namespace sc {

// One value of an INI file and the line it is on.
struct IniValue {
    QString text;
    int line = 0;
};

// The values of an INI file by "group/key", read strictly: the file must be UTF-8 text; each
// line is blank, a comment (first character ';' or '#'), "[group]" or "key=value" inside a
// group, and a key is set at most once per group. Spaces around keys and values are dropped.
// A value is taken as written (commas, quotes and '#' included) unless it starts with '"':
// then it must end with the closing '"', and inside it \" stands for '"' and \\ for '\'.
// Nullopt, with messages "FILE:LINE: what is wrong" in errors, when the text breaks a rule.
std::optional<QMap<QString, IniValue>> parseIniText(const QByteArray &text, const QString &file,
                                                    QStringList *errors);

} // namespace sc
