#pragma once

#include "core/RunRecord.h"

#include <QDateTime>
#include <QList>
#include <functional>
#include <optional>

namespace sc {

// How far after now a record or manifest may be dated before it is a clock problem: a clock
// set a little differently (another machine's --run, a correction by NTP) is no problem.
constexpr qint64 kClockToleranceSeconds = 300;

// Whether time lies after now by more than the tolerance: a clock problem, never fresh.
bool isDatedAhead(const QDateTime &time, const QDateTime &now);

// What a successful backup needs to count as good, besides that no later drill of its file
// failed.
struct GoodBackupRule {
    // Records dated ahead of now do not count; invalid: records of any date do.
    QDateTime now;
    // Whether the backup file is still there and, if its drill is due, passed; empty: not
    // asked.
    std::function<bool(const QString &file)> usable;
};

// What the journal's records say about past runs, for the catch-up, the health check and the
// metrics. The records are taken in journal order (the order they happened in, even across a
// clock change).
class RunHistory {
public:
    explicit RunHistory(QList<RunRecord> records);

    const QList<RunRecord> &records() const { return records_; }
    bool isEmpty() const { return records_.isEmpty(); }

    // The latest outcome of operation ("backup", "drill", ...), or its latest success; with a
    // valid now, of the records not dated ahead of it.
    std::optional<RunRecord> lastOutcome(const QString &operation, const QDateTime &now = {}) const;
    std::optional<RunRecord> lastSuccess(const QString &operation) const;
    // The latest successful backup that no later drill of the same file failed on and that
    // passes rule.
    std::optional<RunRecord> newestGoodBackup(const GoodBackupRule &rule = {}) const;
    // The records dated ahead of now, in journal order.
    QList<RunRecord> datedAhead(const QDateTime &now) const;
    // Whether operation succeeded at or after since (and, with a valid now, not ahead of it).
    bool succeededSince(const QString &operation, const QDateTime &since,
                        const QDateTime &now = {}) const;
    // Whether a run of operation was started by trigger at or after since (and, with a valid
    // now, not ahead of it).
    bool startedSince(const QString &operation, RunRecord::Trigger trigger, const QDateTime &since,
                      const QDateTime &now = {}) const;

private:
    template <typename Match> std::optional<RunRecord> latest(Match match) const;

    QList<RunRecord> records_;
};

} // namespace sc
