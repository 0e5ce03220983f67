#pragma once

#include <QString>
#include <QStringList>

namespace sc {

// The tables that the check tool's report (mariadb-check / mysqlcheck, with --auto-repair)
// leaves in error, in the order the report names them. The tool exits with status 0 even
// when a table stays damaged, so its report is what tells. A table's last entry counts: an
// entry from the repair pass replaces the one from the check pass, unless it holds only
// notes (a storage engine that cannot repair says so in a note and leaves the error).
QStringList tablesInError(const QString &report);

} // namespace sc
