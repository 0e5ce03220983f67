/*
 * Implements the test HTTP server declared with it. The constructor listens on the loopback
 * address and parents each accepted socket to the listener. Each time a socket has data, read()
 * waits for a complete request, records it, answers it with the next status and emits received().
 */
#include "HttpListener.h"

#include <QTcpSocket>

namespace sc::test {

HttpListener::HttpListener(QList<int> statuses) : statuses_(std::move(statuses)) {
    // Without a port given, the server takes any free one, which url() reads back through
    // serverPort().
    server_.listen(QHostAddress::LocalHost);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = server_.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        }
    });
}

QUrl HttpListener::url(const QString &path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
}

void HttpListener::read(QTcpSocket *socket) {
    // The whole request is kept in the socket's buffer until it has arrived.
    const QByteArray data = socket->peek(socket->bytesAvailable());
    const qsizetype headEnd = data.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    Request request;
    const QList<QByteArray> lines = data.left(headEnd).split('\n');
    const QList<QByteArray> first = lines.first().trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                   lines[i].mid(colon + 1).trimmed());
    }
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    // With no Content-Length the body length is 0. Otherwise the function returns until the whole
    // body has arrived.
    if (data.size() < headEnd + 4 + length)
        return;
    request.body = data.mid(headEnd + 4, length);
    // Consumes only this request's bytes, leaving any that follow in the socket's buffer.
    socket->read(headEnd + 4 + length);

    // The status is chosen by the number of requests already kept: the first request gets the
    // first status, and any past the end of the list get the last one.
    const int status = statuses_.value(requests_.size(), statuses_.last());
    requests_.append(request);
    if (status)
        socket->write(QByteArrayLiteral("HTTP/1.1 ") + QByteArray::number(status) +
                      QByteArrayLiteral(" Status\r\nContent-Length: 0\r\n\r\n"));
    emit received();
}

} // namespace sc::test
