/*
 * Parses INI text into a map keyed "group/key", each value kept with the line it came from. Every
 * line is read and every problem is collected into errors as "file:line: problem" instead of
 * stopping at the first. The map is returned only when this call added no error. Lines are UTF-8,
 * a trailing CR is dropped, and a leading byte-order mark on the first line is skipped. Lines
 * starting with ';' or '#' are comments.
 */
#include "core/IniText.h"

#include <QStringDecoder>
#include <QStringList>

namespace sc {

namespace {

// The value between the quotes of a quoted value; nullopt when it is not closed or holds a
// bare '"'.
std::optional<QString> unquote(const QString &value) {
    // Starts after the opening quote. A backslash escapes only '"' and '\', and any other
    // backslash is kept. "a\"b" gives a"b, while "a"b" fails because its first unescaped quote is
    // not the last character.
    QString out;
    for (qsizetype i = 1; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char('"'))
            return i == value.size() - 1 ? std::optional(out) : std::nullopt;
        if (c == QLatin1Char('\\') && i + 1 < value.size() &&
            (value[i + 1] == QLatin1Char('"') || value[i + 1] == QLatin1Char('\\')))
            ++i;
        out += value[i];
    }
    return std::nullopt;
}

// Only characters below 0x20 count, with tab allowed.
bool hasControlCharacter(const QString &line) {
    for (const QChar c : line)
        if (c.unicode() < 0x20 && c != QLatin1Char('\t'))
            return true;
    return false;
}

} // namespace

std::optional<QMap<QString, IniValue>> parseIniText(const QByteArray &text, const QString &file,
                                                    QStringList *errors) {
    // The list may already hold errors from other files, so failure is judged only on what this
    // call appends.
    const qsizetype errorsBefore = errors->size();
    const auto fail = [&](int line, const QString &problem) {
        errors->append(QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(problem));
    };
    QMap<QString, IniValue> values;
    QString group;
    const QList<QByteArray> lines = text.split('\n');
    for (int number = 1; number <= lines.size(); ++number) {
        QByteArray bytes = lines[number - 1];
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        if (number == 1 && bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        // A fresh stateless decoder for each line, so a bad byte sequence is reported on its own
        // line and cannot spill into the next.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString line = QString(decoder(bytes)).trimmed();
        if (decoder.hasError() || hasControlCharacter(line)) {
            fail(number, QStringLiteral("not text: the line holds bytes that are not UTF-8 text "
                                        "or are control characters"));
            continue;
        }
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // A header with no closing bracket or an empty name clears group. Keys after it then
            // fail as outside any group until a valid header appears.
            group = line.endsWith(QLatin1Char(']')) ? line.mid(1, line.size() - 2).trimmed()
                                                    : QString();
            if (group.isEmpty())
                fail(number, QStringLiteral("'%1' is not a group header [name]").arg(line));
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QString key = line.left(equals).trimmed();
        // With no '=' equals is -1, and left(-1) returns the whole line, so that case is caught by
        // the equals test here.
        if (equals < 0 || key.isEmpty()) {
            // The line is not repeated: it may hold a password.
            fail(number, QStringLiteral("the line is neither [group], key=value nor a comment"));
            continue;
        }
        if (group.isEmpty()) {
            fail(number, QStringLiteral("key '%1' is outside any [group]").arg(key));
            continue;
        }
        // Only the first '=' splits, so a value may contain '='. Unquoted values are trimmed,
        // while quotes keep their inner spaces.
        QString value = line.mid(equals + 1).trimmed();
        if (value.startsWith(QLatin1Char('"'))) {
            const std::optional<QString> inner = unquote(value);
            if (!inner) {
                fail(number, QStringLiteral("the quoted value of '%1' must end with its closing "
                                            "\" and write a \" inside it as \\\"")
                                 .arg(key));
                continue;
            }
            value = *inner;
        }
        const QString name = group + QLatin1Char('/') + key;
        // A repeated key is an error, not an override. The first one's line number is kept in the
        // map so the message can name it.
        if (const auto earlier = values.constFind(name); earlier != values.cend()) {
            fail(number, QStringLiteral("'%1' is set again (first on line %2)")
                             .arg(name)
                             .arg(earlier->line));
            continue;
        }
        values.insert(name, {value, number});
    }
    // Any error fails the whole text, so no partial map is ever returned.
    if (errors->size() > errorsBefore)
        return std::nullopt;
    return values;
}

} // namespace sc
