#pragma once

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
};

} // namespace sc
