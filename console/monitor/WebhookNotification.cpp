/*
 * Posts one JSON body to the webhook and retries through a single-shot timer until the post
 * succeeds, the retries run out or the delivery is given up. The constructor builds the body once
 * and starts the first post. Each reply's handler either finishes, schedules the next post or
 * finishes with a problem. ended_ keeps a reply's handler from acting after giveUp.
 */
#include "monitor/WebhookNotification.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace sc {

WebhookNotification::WebhookNotification(QNetworkAccessManager &network, const QUrl &url,
                                         const Notification &notification,
                                         const DeliveryLimits &limits, QObject *parent)
    : QObject(parent), network_(network), url_(url), body_(document(notification)),
      limits_(limits) {
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &WebhookNotification::post);
    post();
}

QByteArray WebhookNotification::document(const Notification &notification) {
    return QJsonDocument(QJsonObject{{QStringLiteral("operation"), notification.operation},
                                     {QStringLiteral("outcome"), notification.outcome},
                                     {QStringLiteral("reason"), notification.reason},
                                     {QStringLiteral("subject"), notification.subject},
                                     {QStringLiteral("message"), notification.message}})
        .toJson(QJsonDocument::Compact);
}

QString WebhookNotification::shownAddress(const QUrl &url) {
    return url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery |
                               QUrl::RemoveFragment);
}

void WebhookNotification::post() {
    ++attempts_;
    QNetworkRequest request(url_);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // A request that stalls for this long is aborted and ends with OperationCanceledError, which
    // the message below reports as no answer.
    request.setTransferTimeout(static_cast<int>(limits_.webhookTimeout.count()));
    QNetworkReply *reply = network_.post(request, body_);
    reply_ = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        // The reply is deleted later because this code runs inside its own signal; a reply aborted
        // by giveUp still reaches this point and stops at ended_.
        reply->deleteLater();
        if (ended_)
            return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Success needs both no network error and a 2xx status.
        if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
            emit finished({});
            return;
        }
        // attempts_ counts the posts so far. With the default limits there are 4 posts, with waits
        // of 2, 4 and 8 s between them.
        if (attempts_ <= limits_.webhookRetries) {
            retry_.start(limits_.firstRetryAfter * (1 << (attempts_ - 1)));
            return;
        }
        // The error string may hold the full address, so the URL is replaced by its shown form to
        // keep the path and query out of the log.
        const QString problem =
            reply->error() == QNetworkReply::OperationCanceledError
                ? QStringLiteral("no answer within %1 s")
                      .arg(limits_.webhookTimeout.count() / 1000.0)
            : status ? QStringLiteral("HTTP status %1").arg(status)
                     : reply->errorString().replace(url_.toString(), shownAddress(url_));
        emit finished(QStringLiteral("webhook %1: %2 (%3 attempts)")
                          .arg(shownAddress(url_), problem)
                          .arg(attempts_));
    });
}

void WebhookNotification::giveUp(const QString &problem) {
    if (ended_)
        return;
    // This is set first, so the reply handler that the abort triggers does nothing and this stays
    // the only finished signal.
    ended_ = true;
    retry_.stop();
    if (reply_)
        reply_->abort();
    emit finished(problem);
}

} // namespace sc
