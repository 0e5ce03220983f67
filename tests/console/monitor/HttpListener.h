#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QTcpServer>
#include <QUrl>

namespace sc::test {

// A small HTTP server on 127.0.0.1 for the tests: it keeps each request it receives and
// answers them in turn with the statuses it was given (the last one for all further
// requests); a status of 0 never answers and keeps the connection open.
class HttpListener : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    explicit HttpListener(QList<int> statuses);
    QUrl url(const QString &path) const;
    const QList<Request> &requests() const { return requests_; }

signals:
    void received();

private:
    void read(QTcpSocket *socket);

    QTcpServer server_;
    QList<int> statuses_;
    QList<Request> requests_;
};

} // namespace sc::test
