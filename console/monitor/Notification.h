#pragma once

#include "core/RunRecord.h"

#include <QString>

namespace sc {

// One message to the people who look after the console.
struct Notification {
    QString operation; // "backup", "drill", ...
    // What happened: "failed", "recovered", "succeeded", "warning" or "critical" (a backup
    // overdue), "all-well" (the daily proof of life).
    QString outcome;
    QString reason; // why it failed or is overdue; empty otherwise
    QString subject;
    QString message;
    // What started the run it tells of; the journal's record of a failed delivery says it.
    RunRecord::Trigger trigger = RunRecord::Trigger::Schedule;
};

} // namespace sc
