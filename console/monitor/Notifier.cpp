/*
 * Sends each notification to a CommandNotification and a WebhookNotification, whichever are
 * configured, and tracks each delivery until its finished signal. underWay_ maps each delivery to
 * a function that gives it up, so giveUp can stop them all. When a delivery finishes, its entry is
 * removed and the result is logged; a failure also becomes a notify journal record, and idle is
 * signalled once no delivery is left.
 */
#include "monitor/Notifier.h"

#include "core/Log.h"
#include "monitor/CommandNotification.h"
#include "monitor/WebhookNotification.h"

#include <QElapsedTimer>
#include <utility>

namespace sc {

Notifier::Notifier(QStringList command, QUrl webhook, DeliveryLimits limits, QObject *parent)
    : QObject(parent), command_(std::move(command)), webhook_(std::move(webhook)), limits_(limits) {
}

void Notifier::send(const Notification &notification) {
    if (!command_.isEmpty())
        track(new CommandNotification(command_, notification, limits_.commandTimeout, this),
              QStringLiteral("command %1").arg(command_.first()), notification);
    if (!webhook_.isEmpty()) {
        // The network manager is made on the first webhook send and then shared by every later
        // webhook delivery.
        if (!network_)
            network_ = std::make_unique<QNetworkAccessManager>();
        track(new WebhookNotification(*network_, webhook_, notification, limits_, this),
              QStringLiteral("webhook %1").arg(WebhookNotification::shownAddress(webhook_)),
              notification);
    }
}

void Notifier::giveUp(const QString &problem) {
    // Each ends at once, and so leaves underWay_.
    for (const auto &stop : QList(underWay_.cbegin(), underWay_.cend()))
        stop(problem);
}

template <typename Delivery>
void Notifier::track(Delivery *delivery, const QString &how, const Notification &notification) {
    underWay_.insert(delivery, [delivery](const QString &problem) { delivery->giveUp(problem); });
    QElapsedTimer took;
    took.start();
    // With this as the context, the handler goes away with the notifier. The delivery is deleted
    // later rather than at once because this code runs inside its own signal.
    connect(delivery, &Delivery::finished, this,
            [this, delivery, how, notification, took](const QString &problem) {
                delivery->deleteLater();
                if (problem.isEmpty()) {
                    Log::write(
                        QStringLiteral("notify: sent \"%1\" by %2").arg(notification.subject, how));
                } else {
                    Log::write(QStringLiteral("notify: cannot deliver \"%1\": %2")
                                   .arg(notification.subject, problem));
                    RunRecord record;
                    record.time = QDateTime::currentDateTime();
                    record.operation = QStringLiteral("notify");
                    record.trigger = notification.trigger;
                    record.event = RunRecord::Event::Outcome;
                    record.ok = false;
                    record.reason = QStringLiteral("%1 (%2 %3)")
                                        .arg(problem, notification.operation, notification.outcome);
                    // The time counts from tracking to finish, so it includes every retry and
                    // wait.
                    record.durationMs = took.elapsed();
                    emit undeliverable(record);
                }
                // The entry is removed after the log line and the journal record, so idle follows
                // them.
                underWay_.remove(delivery);
                if (underWay_.isEmpty())
                    emit idle();
            });
}

} // namespace sc
