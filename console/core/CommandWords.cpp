/*
 * Splits a command line into words with shell-like quoting. Spaces, tabs and line breaks separate
 * words, and quotes and backslashes can join parts into one word. Unclosed quotes or a trailing
 * backslash give nullopt and a reason.
 */
#include "core/CommandWords.h"

#include <utility>

namespace sc {

std::optional<QStringList> splitCommandWords(const QString &text, QString *error) {
    QStringList words;
    QString word;
    bool inWord = false; // a quoted empty string ('') is a word too
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            if (inWord)
                words.append(std::exchange(word, QString()));
            inWord = false;
            continue;
        }
        inWord = true;
        // Outside quotes a backslash takes the next character as it is, even a space or a quote.
        if (c == QLatin1Char('\\')) {
            if (++i == text.size()) {
                *error = QStringLiteral("ends in a backslash");
                return std::nullopt;
            }
            word += text.at(i);
        } else if (c == QLatin1Char('\'')) {
            const qsizetype end = text.indexOf(QLatin1Char('\''), i + 1);
            if (end < 0) {
                *error = QStringLiteral("has a ' that is not closed");
                return std::nullopt;
            }
            word += text.mid(i + 1, end - i - 1);
            i = end;
        } else if (c == QLatin1Char('"')) {
            for (++i;; ++i) {
                if (i == text.size()) {
                    *error = QStringLiteral("has a \" that is not closed");
                    return std::nullopt;
                }
                const QChar q = text.at(i);
                if (q == QLatin1Char('"'))
                    break;
                // Inside double quotes a backslash escapes only ", \, $ and `; before any other
                // character it stays, so "a\nb" gives a\nb.
                if (q == QLatin1Char('\\') && i + 1 < text.size() &&
                    QStringLiteral("\"\\$`").contains(text.at(i + 1)))
                    ++i;
                word += text.at(i);
            }
        } else {
            word += c;
        }
    }
    // The last word needs no separator after it.
    if (inWord)
        words.append(word);
    return words;
}

} // namespace sc
