#pragma once

#include "core/RunHistory.h"
#include "core/Schedule.h"

#include <QDateTime>
#include <QList>
#include <optional>

namespace sc {

// The scheduled runs to make up for at now: for each entry, its most recent time at or before
// now, when that has no successful run of the entry's operation in the journal since it and
// no catch-up was started for it already (records dated ahead of now do not count). A time still
// within the schedule's grace is left to the schedule. A console started for the first time (empty
// journal) has missed nothing. After a clock jump, jumpedFrom is the time before it: only times the
// jump passed over count. A catch-up stands in for the run it missed; the next one runs at its own
// time.
QList<Operation> missedRuns(const RunHistory &history, const QList<Schedule::Entry> &entries,
                            const QDateTime &now, int graceSeconds,
                            std::optional<QDateTime> jumpedFrom = std::nullopt);

// The entries settings let catch up: the backup (schedule/catch_up_backup) and the repair
// (schedule/catch_up_repair).
QList<Schedule::Entry> catchUpEntries(const Settings &settings);

} // namespace sc
