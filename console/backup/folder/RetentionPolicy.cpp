/*
 * Decides which backups a prune keeps. Candidates are sorted newest first, and pinned and not-good
 * ones are kept at once. The daily, weekly and monthly rules and the minimum of good backups then
 * take good ones back from removal, and the backups still removed get the policy as their reason.
 * decisions stays at the same index as the sorted candidates throughout.
 */
#include "backup/folder/RetentionPolicy.h"

#include <QSet>
#include <algorithm>
#include <functional>

namespace sc {

QList<RetentionDecision> planRetention(QList<RetentionCandidate> candidates,
                                       const Settings::Retention &policy) {
    // stable_sort keeps the given order among equal times, and candidates is a copy, so the
    // caller's list is untouched.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto &a, const auto &b) { return a.time > b.time; });
    QList<RetentionDecision> decisions;
    for (const RetentionCandidate &c : candidates) {
        if (c.pinned)
            decisions.append({c.name, false, QStringLiteral("pinned")});
        else if (!c.good)
            decisions.append({c.name, false,
                              QStringLiteral("not good: changed since its manifest, failed its "
                                             "drill or not drilled yet")});
        else
            decisions.append({c.name, true, QString()});
    }

    // Marks the newest good backup of each of the last count periods that have one.
    auto keepNewestOf = [&](int count, const std::function<qint64(const QDate &)> &period,
                            const QString &rule) {
        // A backup already kept by an earlier rule still fills its period here. With count 2 and
        // good backups from day A at 10:00 and 08:00 and one from day B, both day A backups share
        // a period, so only 10:00 and day B's backup are kept. A count of 0 keeps none.
        QSet<qint64> seen;
        for (qsizetype i = 0; i < candidates.size(); ++i) {
            if (!candidates[i].good)
                continue;
            const qint64 p = period(candidates[i].time.toLocalTime().date());
            if (seen.contains(p))
                continue;
            if (seen.size() == count)
                break;
            seen.insert(p);
            if (decisions[i].remove)
                decisions[i] = {candidates[i].name, false, rule};
        }
    };
    keepNewestOf(
        policy.keepDaily, [](const QDate &d) { return d.toJulianDay(); },
        QStringLiteral("newest of its day"));
    keepNewestOf(
        policy.keepWeekly,
        [](const QDate &d) {
            int year = 0;
            // weekNumber gives the ISO year, which can differ from the calendar year near its
            // turn, so week 1 of ISO year Y gives Y*100+1.
            const int week = d.weekNumber(&year);
            return qint64(year) * 100 + week;
        },
        QStringLiteral("newest of its week"));
    keepNewestOf(
        policy.keepMonthly, [](const QDate &d) { return qint64(d.year()) * 12 + d.month(); },
        QStringLiteral("newest of its month"));

    qsizetype goodKept = 0;
    for (qsizetype i = 0; i < candidates.size(); ++i)
        goodKept += candidates[i].good && !decisions[i].remove;
    // Only good backups are ever marked for removal, so each one taken back here raises goodKept,
    // newest first.
    for (qsizetype i = 0; i < candidates.size() && goodKept < policy.minVerified; ++i) {
        if (decisions[i].remove) {
            decisions[i] = {
                candidates[i].name, false,
                QStringLiteral("one of the last %1 good backups").arg(policy.minVerified)};
            ++goodKept;
        }
    }
    for (RetentionDecision &d : decisions)
        if (d.remove)
            d.reason = QStringLiteral("outside the policy (%1 days, %2 weeks, %3 months)")
                           .arg(policy.keepDaily)
                           .arg(policy.keepWeekly)
                           .arg(policy.keepMonthly);
    return decisions;
}

} // namespace sc
