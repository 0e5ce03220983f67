#pragma once

#include "monitor/DeliveryLimits.h"
#include "monitor/Notification.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;

namespace sc {

// One notification posted to the webhook as a small JSON document, asynchronously; a request
// that fails (no answer within the timeout, no connection, a status other than 2xx) is
// retried after a growing wait, up to the limits' number of retries.
class WebhookNotification : public QObject {
    Q_OBJECT
public:
    WebhookNotification(QNetworkAccessManager &network, const QUrl &url,
                        const Notification &notification, const DeliveryLimits &limits,
                        QObject *parent = nullptr);

    // The JSON document that is posted.
    static QByteArray document(const Notification &notification);
    // The address as logs may show it: a webhook's path and query often hold its secret.
    static QString shownAddress(const QUrl &url);

    // Ends the delivery now with problem: the request under way is aborted, no retry follows.
    void giveUp(const QString &problem);

signals:
    // Once; problem is empty when the webhook took the notification.
    void finished(const QString &problem);

private:
    void post();

    QNetworkAccessManager &network_;
    QUrl url_;
    QByteArray body_;
    DeliveryLimits limits_;
    int attempts_ = 0;
    QTimer retry_;
    QPointer<QNetworkReply> reply_;
    bool ended_ = false;
};

} // namespace sc
