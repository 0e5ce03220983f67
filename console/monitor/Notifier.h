#pragma once

#include "core/RunRecord.h"
#include "monitor/DeliveryLimits.h"
#include "monitor/Notification.h"

#include <QHash>
#include <QNetworkAccessManager>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

namespace sc {

// Sends each notification by the notify command and to the webhook, whichever are set, in
// the background: send() returns at once. What cannot be delivered is a log line and an
// undeliverable() record for the journal.
class Notifier : public QObject {
    Q_OBJECT
public:
    Notifier(QStringList command, QUrl webhook, DeliveryLimits limits = {},
             QObject *parent = nullptr);

    void send(const Notification &notification);
    // Whether a delivery is still under way.
    bool isBusy() const { return !underWay_.isEmpty(); }
    // Ends every delivery under way as undeliverable for problem (a command still running is
    // killed, a request aborted).
    void giveUp(const QString &problem);

signals:
    // A journal entry for a delivery that failed: operation "notify", a failed outcome.
    void undeliverable(const sc::RunRecord &record);
    // The last delivery under way has ended.
    void idle();

private:
    // Counts a delivery under way until finished(problem) of sender.
    template <typename Delivery>
    void track(Delivery *delivery, const QString &how, const Notification &notification);

    QStringList command_;
    QUrl webhook_;
    DeliveryLimits limits_;
    // Made for the first webhook delivery: a console without a webhook does not pay for it at
    // its start.
    std::unique_ptr<QNetworkAccessManager> network_;
    // Each delivery under way, with what gives it up.
    QHash<QObject *, std::function<void(const QString &)>> underWay_;
};

} // namespace sc
