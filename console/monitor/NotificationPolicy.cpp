/*
 * Decides which run outcomes and which backup ages become notifications, and writes their subjects
 * and messages. remember replays the journal to set each operation's last result and the day of
 * the last successful backup. take updates that same state for a new record and then picks at most
 * one notification. checkAge, called repeatedly, keeps an overdue level that is told only when it
 * rises. Records of the notify operation are ignored throughout.
 */
#include "monitor/NotificationPolicy.h"

#include "core/Journal.h"
#include "core/RunHistory.h"

#include <algorithm>
#include <utility>

namespace sc {

namespace {

// The notify journal entries are about notifications themselves: telling of them would loop.
bool isAboutNotifying(const RunRecord &record) {
    return record.operation == QLatin1String("notify");
}

// Local time in a fixed, sortable form for messages.
QString when(const QDateTime &t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

} // namespace

NotificationPolicy::NotificationPolicy(const Settings::Notify &notify, int warningHours,
                                       int criticalHours, QString host)
    : on_(notify.on), heartbeat_(notify.heartbeat), warningHours_(warningHours),
      criticalHours_(criticalHours), host_(std::move(host)) {}

void NotificationPolicy::remember(const RunRecord &record) {
    if (record.event != RunRecord::Event::Outcome || isAboutNotifying(record))
        return;
    // An operation missing from lastOk_ counts as ok in take, so its first success is no recovery.
    lastOk_[record.operation] = record.ok;
    // Any successful backup marks its day as told, so the heartbeat fires only for the first
    // successful backup of a day.
    if (record.ok && record.operation == QLatin1String("backup"))
        lastAllWell_ = record.time.date();
}

QList<Notification> NotificationPolicy::take(const RunRecord &record) {
    if (record.event != RunRecord::Event::Outcome || isAboutNotifying(record))
        return {};
    const bool wasFailing = !lastOk_.value(record.operation, true);
    const bool isBackup = record.operation == QLatin1String("backup");
    // A successful backup during an overdue episode is a recovery even when the previous backup
    // run also succeeded.
    const bool endsOverdue = isBackup && record.ok && overdue_ != Level::None;
    // This is copied before remember sets it to this record's date; otherwise the heartbeat test
    // below could never pass.
    const QDate lastAllWell = lastAllWell_;
    // The state is updated before the never check, so the policy keeps tracking while it stays
    // quiet.
    remember(record);
    if (endsOverdue)
        overdue_ = Level::None;
    if (on_ == Settings::Notify::When::Never)
        return {};
    // The order decides the single message: failure, then recovery, then always, then heartbeat.
    // With on=always, for example, a recovery is told as recovered, not as succeeded.
    if (!record.ok)
        return {make(record, QStringLiteral("failed"))};
    if (wasFailing || endsOverdue)
        return {make(record, QStringLiteral("recovered"))};
    if (on_ == Settings::Notify::When::Always)
        return {make(record, QStringLiteral("succeeded"))};
    // This compares with the date before this record: the first successful backup of a new day
    // gives all-well, and a second one that day gives nothing.
    if (heartbeat_ && isBackup && lastAllWell != record.time.date())
        return {make(record, QStringLiteral("all-well"))};
    return {};
}

std::optional<Notification> NotificationPolicy::checkAge(const QDateTime &now,
                                                         const QDateTime &newestGoodBackup) {
    // With no known backup and warningHours 26, a console started at 08:00 first warns at a check
    // after 10:00 the next day.
    if (!watchingSince_.isValid())
        watchingSince_ = now;
    // A backup dated ahead of now is a clock problem, not a fresh backup.
    const bool known = newestGoodBackup.isValid() && !isDatedAhead(newestGoodBackup, now);
    const QDateTime since = known ? newestGoodBackup : watchingSince_;
    // The hours in the messages are truncated: an age of 95 minutes shows as 1 hour.
    const qint64 age = std::max<qint64>(0, since.secsTo(now));
    // Critical is tested first, so an age past both thresholds is critical. The tests are strict,
    // so an age of exactly warningHours is still None.
    const Level level = age > qint64(criticalHours_) * 3600  ? Level::Critical
                        : age > qint64(warningHours_) * 3600 ? Level::Warning
                                                             : Level::None;
    // Only a rise is told: Warning then Warning gives nothing, and Warning then Critical tells
    // once more. A drop lowers the level silently, so a later rise is told again.
    if (level <= overdue_) {
        overdue_ = level; // a clock set back ends the episode without a message
        return std::nullopt;
    }
    // The level is raised even under on=never, so the episode is tracked the same way.
    overdue_ = level;
    if (on_ == Settings::Notify::When::Never)
        return std::nullopt;
    const bool critical = level == Level::Critical;
    const QString reason =
        known ? QStringLiteral("the newest good backup ended %1 (%2 hours ago)")
                    .arg(when(newestGoodBackup))
                    .arg(age / 3600)
              : QStringLiteral("no good backup since the console started at %1 (%2 hours ago)")
                    .arg(when(watchingSince_))
                    .arg(age / 3600);
    Notification n;
    n.operation = QStringLiteral("backup");
    n.outcome = critical ? QStringLiteral("critical") : QStringLiteral("warning");
    n.reason = reason;
    n.subject = QStringLiteral("[%1] %2: backup overdue")
                    .arg(host_, critical ? QStringLiteral("CRITICAL") : QStringLiteral("WARNING"));
    n.message = QStringLiteral("The backup on %1 is overdue: %2.\nWarning after %3 hours, "
                               "critical after %4 hours.\n")
                    .arg(host_, reason)
                    .arg(warningHours_)
                    .arg(criticalHours_);
    return n;
}

Notification NotificationPolicy::make(const RunRecord &record, const QString &outcome) const {
    // An outcome not in this map gives an empty verb; the overdue outcomes are built in checkAge
    // instead.
    static const QMap<QString, QString> verbs = {
        {QStringLiteral("failed"), QStringLiteral("failed")},
        {QStringLiteral("recovered"), QStringLiteral("succeeded again")},
        {QStringLiteral("succeeded"), QStringLiteral("succeeded")},
        {QStringLiteral("all-well"), QStringLiteral("succeeded: all well")}};
    Notification n;
    n.operation = record.operation;
    n.outcome = outcome;
    n.reason = record.reason;
    // For example: [host] drill succeeded again.
    n.subject = QStringLiteral("[%1] %2 %3").arg(host_, record.operation, verbs.value(outcome));
    n.message = QStringLiteral("%1 on %2 %3 at %4 (started by %5).\n")
                    .arg(record.operation, host_, verbs.value(outcome), when(record.time),
                         Journal::triggerName(record.trigger));
    // The optional lines appear only when the record has them; a negative size means not known.
    if (!record.reason.isEmpty())
        n.message += QStringLiteral("Reason: %1\n").arg(record.reason);
    if (!record.file.isEmpty())
        n.message += QStringLiteral("File: %1\n").arg(record.file);
    if (record.size >= 0)
        n.message += QStringLiteral("Size: %1 bytes\n").arg(record.size);
    return n;
}

} // namespace sc
