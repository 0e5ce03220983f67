#pragma once

#include "core/RunRecord.h"
#include "core/Settings.h"
#include "monitor/Notification.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <optional>

namespace sc {

// Which outcomes become notifications: a failure, the first success after a failure, every
// outcome with notify/on=always, the daily "all well" after the backup with notify/heartbeat,
// and a backup that is overdue, once when it passes the warning age and once when it passes
// the critical age, not again until a good backup ends the episode. notify/on=never keeps
// everything quiet.
class NotificationPolicy {
public:
    NotificationPolicy(const Settings::Notify &notify, int warningHours, int criticalHours,
                       QString host);

    // A record of the past (the journal at start): what it changes, without telling anyone.
    void remember(const RunRecord &record);
    // A new record: the notifications it gives.
    QList<Notification> take(const RunRecord &record);
    // The age check of the newest good backup (invalid: none), about once a minute. While no
    // good backup is known the age counts from the first check, so a newly installed console
    // warns only when its first backup is late; a backup dated ahead of now (a clock problem)
    // is not known.
    std::optional<Notification> checkAge(const QDateTime &now, const QDateTime &newestGoodBackup);

private:
    enum class Level { None, Warning, Critical };

    Notification make(const RunRecord &record, const QString &outcome) const;

    Settings::Notify::When on_;
    bool heartbeat_;
    int warningHours_;
    int criticalHours_;
    QString host_;
    QMap<QString, bool> lastOk_; // by operation
    QDateTime watchingSince_;
    Level overdue_ = Level::None;
    QDate lastAllWell_;
};

} // namespace sc
