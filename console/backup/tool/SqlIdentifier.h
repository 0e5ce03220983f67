#pragma once

#include <QString>

namespace sc {

// A name as an identifier quoted for a statement the client tool runs: `name`, a backquote in it
// doubled.
inline QString quotedIdentifier(const QString &name) {
    return QLatin1Char('`') + QString(name).replace(QLatin1Char('`'), QStringLiteral("``")) +
           QLatin1Char('`');
}

} // namespace sc
