/*
 * Answers questions about past runs from records kept in journal order. latest scans from the end,
 * so the newest match in journal order wins, not the one with the latest timestamp. succeededSince
 * and startedSince accept any match. counts drops records dated ahead of a valid now. lastSuccess
 * and newestGoodBackup apply no now filter except the rule's own.
 */
#include "core/RunHistory.h"

#include <algorithm>

namespace sc {

namespace {

bool isOutcome(const RunRecord &r, const QString &operation) {
    return r.event == RunRecord::Event::Outcome && r.operation == operation;
}

// Whether a record counts at now: an invalid now takes every record.
bool counts(const RunRecord &r, const QDateTime &now) {
    return !now.isValid() || !isDatedAhead(r.time, now);
}

} // namespace

bool isDatedAhead(const QDateTime &time, const QDateTime &now) {
    // secsTo is positive when time is after now. With now at 10:00:00, 10:05:00 gives 300, which
    // is not above the tolerance and still counts. 10:05:01 gives 301 and is ahead.
    return now.secsTo(time) > kClockToleranceSeconds;
}

RunHistory::RunHistory(QList<RunRecord> records) : records_(std::move(records)) {}

template <typename Match> std::optional<RunRecord> RunHistory::latest(Match match) const {
    const auto it = std::find_if(records_.crbegin(), records_.crend(), match);
    if (it == records_.crend())
        return std::nullopt;
    return *it;
}

std::optional<RunRecord> RunHistory::lastOutcome(const QString &operation,
                                                 const QDateTime &now) const {
    return latest([&](const RunRecord &r) { return isOutcome(r, operation) && counts(r, now); });
}

std::optional<RunRecord> RunHistory::lastSuccess(const QString &operation) const {
    return latest([&](const RunRecord &r) { return isOutcome(r, operation) && r.ok; });
}

std::optional<RunRecord> RunHistory::newestGoodBackup(const GoodBackupRule &rule) const {
    QStringList failedDrills; // files a drill failed on, of the records after the current one
    // The walk goes from newest to oldest, so failedDrills holds only drills later in the journal
    // than the backup being checked. A drill failure before a backup of the same file does not
    // count against it. usable is asked only about backups that pass every other check.
    for (auto it = records_.crbegin(); it != records_.crend(); ++it) {
        if (isOutcome(*it, QStringLiteral("drill")) && !it->ok && !it->file.isEmpty())
            failedDrills.append(it->file);
        else if (isOutcome(*it, QStringLiteral("backup")) && it->ok && counts(*it, rule.now) &&
                 !failedDrills.contains(it->file) && (!rule.usable || rule.usable(it->file)))
            return *it;
    }
    return std::nullopt;
}

QList<RunRecord> RunHistory::datedAhead(const QDateTime &now) const {
    QList<RunRecord> ahead;
    for (const RunRecord &r : records_)
        if (isDatedAhead(r.time, now))
            ahead.append(r);
    return ahead;
}

bool RunHistory::succeededSince(const QString &operation, const QDateTime &since,
                                const QDateTime &now) const {
    return std::any_of(records_.cbegin(), records_.cend(), [&](const RunRecord &r) {
        // since is inclusive: a success dated exactly at since counts.
        return isOutcome(r, operation) && r.ok && r.time >= since && counts(r, now);
    });
}

bool RunHistory::startedSince(const QString &operation, RunRecord::Trigger trigger,
                              const QDateTime &since, const QDateTime &now) const {
    return std::any_of(records_.cbegin(), records_.cend(), [&](const RunRecord &r) {
        return r.event == RunRecord::Event::Start && r.operation == operation &&
               r.trigger == trigger && r.time >= since && counts(r, now);
    });
}

} // namespace sc
