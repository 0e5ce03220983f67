#include "core/RunHistory.h"

#include <algorithm>

namespace sc {

namespace {
bool isOutcome(const RunRecord &r, const QString &operation) {
    return r.event == RunRecord::Event::Outcome && r.operation == operation;
}
} // namespace

RunHistory::RunHistory(QList<RunRecord> records) : records_(std::move(records)) {}

template <typename Match> std::optional<RunRecord> RunHistory::latest(Match match) const {
    const auto it = std::find_if(records_.crbegin(), records_.crend(), match);
    if (it == records_.crend())
        return std::nullopt;
    return *it;
}

std::optional<RunRecord> RunHistory::lastOutcome(const QString &operation) const {
    return latest([&](const RunRecord &r) { return isOutcome(r, operation); });
}

std::optional<RunRecord> RunHistory::lastSuccess(const QString &operation) const {
    return latest([&](const RunRecord &r) { return isOutcome(r, operation) && r.ok; });
}

std::optional<RunRecord> RunHistory::newestGoodBackup() const {
    QStringList failedDrills; // files a drill failed on, of the records after the current one
    for (auto it = records_.crbegin(); it != records_.crend(); ++it) {
        if (isOutcome(*it, QStringLiteral("drill")) && !it->ok && !it->file.isEmpty())
            failedDrills.append(it->file);
        else if (isOutcome(*it, QStringLiteral("backup")) && it->ok &&
                 !failedDrills.contains(it->file))
            return *it;
    }
    return std::nullopt;
}

bool RunHistory::succeededSince(const QString &operation, const QDateTime &since) const {
    return std::any_of(records_.cbegin(), records_.cend(), [&](const RunRecord &r) {
        return isOutcome(r, operation) && r.ok && r.time >= since;
    });
}

bool RunHistory::startedSince(const QString &operation, RunRecord::Trigger trigger,
                              const QDateTime &since) const {
    return std::any_of(records_.cbegin(), records_.cend(), [&](const RunRecord &r) {
        return r.event == RunRecord::Event::Start && r.operation == operation &&
               r.trigger == trigger && r.time >= since;
    });
}

} // namespace sc
