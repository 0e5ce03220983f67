#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace sc {

// The words of a command line as a POSIX shell splits them: blanks separate words; single
// quotes keep everything up to the next single quote; double quotes keep everything but a
// backslash before ", \, $ or `; a backslash outside quotes keeps the next character. Nothing
// is expanded: no variables, globs or substitutions. Nothing, with the reason in error, when
// a quote is not closed or the text ends in a backslash.
std::optional<QStringList> splitCommandWords(const QString &text, QString *error);

} // namespace sc
