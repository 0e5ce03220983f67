#pragma once

#include "core/RunRecord.h"

#include <QDateTime>
#include <QList>
#include <optional>

namespace sc {

// What the journal's records say about past runs, for the catch-up, the health check and the
// metrics. The records are taken in journal order (the order they happened in, even across a
// clock change).
class RunHistory {
public:
    explicit RunHistory(QList<RunRecord> records);

    const QList<RunRecord> &records() const { return records_; }
    bool isEmpty() const { return records_.isEmpty(); }

    // The latest outcome of operation ("backup", "drill", ...), or its latest success.
    std::optional<RunRecord> lastOutcome(const QString &operation) const;
    std::optional<RunRecord> lastSuccess(const QString &operation) const;
    // The latest successful backup that no later drill of the same file failed on.
    std::optional<RunRecord> newestGoodBackup() const;
    // Whether operation succeeded at or after since.
    bool succeededSince(const QString &operation, const QDateTime &since) const;
    // Whether a run of operation was started by trigger at or after since.
    bool startedSince(const QString &operation, RunRecord::Trigger trigger,
                      const QDateTime &since) const;

private:
    template <typename Match> std::optional<RunRecord> latest(Match match) const;

    QList<RunRecord> records_;
};

} // namespace sc
