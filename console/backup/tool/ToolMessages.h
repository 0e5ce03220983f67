#pragma once

#include <QByteArray>
#include <QString>

namespace sc {

// What of a client tool's error output may go into a reason (the log, the journal, a
// manifest, a notification). The client echoes a failing statement between lines of dashes
// before its ERROR line, and some error messages quote the value they could not take: both may
// hold patient data, so neither goes into a reason. Names of tables, columns and keys stay.

// The first "ERROR ..." line, its quoted values cut out; empty when there is none.
QString firstToolError(const QByteArray &errorOutput);
// The error output for one log line: the first ERROR line if there is one, else the output
// without echoed statements, on one line, its quoted values cut out and at most 300
// characters.
QString toolErrorSummary(const QByteArray &errorOutput);
// The message with the values that error messages quote ("Duplicate entry '...' for key",
// "Incorrect ... value: '...'", "... near '...' at line") replaced by "'...'".
QString withoutQuotedValues(const QString &message);

} // namespace sc
