#pragma once

#include "core/Reporter.h"

#include <QDateTime>
#include <QString>

namespace sc {

// How the backup and the repair tell their end: their status line with the moment, a log
// line, and after a failure a notice that does not block the unattended console, or a
// message box when the tool could not be started at all.
struct OutcomeReport {
    StatusLine line;
    QString logName;     // "backup": the log line's head
    QString description; // "backup": "The backup failed: ..."
    QString success;     // status line text before the moment
    QString failure;

    void succeeded(Reporter &reporter, const QDateTime &when, const QString &detail) const;
    void failed(Reporter &reporter, const QDateTime &when, const QString &reason,
                bool toolDidNotStart) const;
};

} // namespace sc
