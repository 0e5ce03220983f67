#pragma once

#include "core/Settings.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace sc {

// One of the console's backups as a prune sees it (a backup with a manifest the console wrote;
// anything else in the folder is never a candidate).
struct RetentionCandidate {
    QString name;
    QDateTime time; // from its manifest: stamps do not sort by date
    // Its size and SHA-256 still match the manifest, no drill failed on it, and, if its drill
    // is due, a drill passed.
    bool good = false;
    bool pinned = false;
};

struct RetentionDecision {
    QString name;
    bool remove = false;
    QString reason;
};

// Which backups to keep: the newest good backup of each of the last keepDaily days,
// keepWeekly ISO weeks and keepMonthly months that have one (local time), every pinned one,
// and never fewer than minVerified good ones. A backup that is not good fills no slot and is
// kept, for whoever looks into why (verify reports it) or until its drill has a result; only
// good backups outside the rules are removed. One decision per candidate, newest first.
QList<RetentionDecision> planRetention(QList<RetentionCandidate> candidates,
                                       const Settings::Retention &policy);

} // namespace sc
