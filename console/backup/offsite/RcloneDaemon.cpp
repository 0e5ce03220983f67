/*
 * Runs rclone rcd as a child process and talks to it over HTTP on loopback. start() launches it
 * with its standard error on a pipe and hands the reading end to a listener thread. That thread
 * keeps the tail of what rclone says, finds the port in the serving line, opens the remote once
 * with fsinfo, and then settles the port under the mutex. call() and upload() wait in portBy() on
 * the condition variable until it is settled; post() then sends one authenticated request using
 * its own network manager and event loop. The destructor ends the process, which closes the pipe,
 * so the listener thread can end and be joined.
 */
#include "backup/offsite/RcloneDaemon.h"

#include "backup/offsite/OffsiteProcess.h"
#include "core/ChildPipe.h"
#include "core/Settings.h"

#include <QEventLoop>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace sc {

namespace {

// How long a stopped daemon may take to end before it is killed.
constexpr int kStopMs = 2000;
// How often the listener looks whether the daemon it serves is going.
constexpr int kPollMs = 200;
// rclone's standard error kept for a failure's reason.
constexpr qsizetype kSaidKept = 16 * 1024;

// 24 bytes are filled as six random quint32 values from the system generator and written as a
// 48-character hex password.
QString randomSecret() {
    QByteArray bytes(24, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()),
                                          bytes.size() / 4);
    return QString::fromLatin1(bytes.toHex());
}

} // namespace

// The user name is fixed; only the password differs from one daemon to the next.
RcloneDaemon::RcloneDaemon(const Settings &settings)
    : settings_(settings), user_(QStringLiteral("console")), password_(randomSecret()) {}

// Sends terminate first and kills only if the process has not ended within kStopMs; the wait after
// the kill has no bound.
RcloneDaemon::~RcloneDaemon() {
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(kStopMs)) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    // rclone's end closed the listener's pipe.
    if (listener_.joinable())
        listener_.join();
}

// A failure before rclone runs is stored in said_ with settled_ set and port_ left at 0, so portBy
// reports it at once instead of waiting out the deadline.
void RcloneDaemon::start(const QString &fs) {
    QString error;
    ChildPipe errors = ChildPipe::make(&error);
    if (error.isEmpty()) {
        QProcessEnvironment environment = OffsiteProcess::rcloneEnvironment(settings_);
        environment.insert(QStringLiteral("RCLONE_RC_USER"), user_);
        environment.insert(QStringLiteral("RCLONE_RC_PASS"), password_);
        process_.setProcessEnvironment(environment);
        // Port 0: the system picks a free one, and rclone says which (a NOTICE line).
        OffsiteProcess::prepare(process_, settings_.tools.rclone,
                                {QStringLiteral("rcd"), QStringLiteral("--rc-addr=127.0.0.1:0"),
                                 QStringLiteral("--log-level=NOTICE"),
                                 QStringLiteral("--ask-password=false")},
                                {-1, -1, errors.write.get()});
        process_.setStandardInputFile(QProcess::nullDevice());
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.start();
        if (!process_.waitForStarted())
            error = OffsiteProcess::failureOf(process_, QStringLiteral("rclone rcd"));
    }
    // The lock guards said_ and settled_, which portBy reads on the calling thread.
    std::lock_guard lock(mutex_);
    if (!error.isEmpty()) {
        said_ = error.toUtf8();
        settled_ = true;
        return;
    }
    // Only rclone holds the writing end now: the listener sees the end of the pipe when
    // rclone ends.
    errors.write.reset();
    // The reading end and fs move into the thread, and listen owns the descriptor from here on.
    listener_ = std::thread(&RcloneDaemon::listen, this, std::move(errors.read), fs);
}

// Loops until the pipe ends or fails, not only until rclone listens: it keeps reading rclone's
// standard error, so said_ holds rclone's last words for portBy.
void RcloneDaemon::listen(OwnedFd errors, QString fs) {
    static const QRegularExpression serving(
        QStringLiteral("Serving remote control on http://127\\.0\\.0\\.1:(\\d+)/"));
    // This deadline bounds only the fsinfo call made once rclone listens.
    const QDeadlineTimer deadline(qint64(settings_.offsite.timeoutSeconds) * 1000);
    const auto settle = [this](quint16 port) {
        std::lock_guard lock(mutex_);
        port_ = port;
        settled_ = true;
        ready_.notify_all();
    };
    bool listening = false;
    char buffer[4096];
    for (;;) {
        pollfd ready{errors.get(), POLLIN, 0};
        // A poll error other than EINTR ends the listening, just as the end of the pipe does.
        if (::poll(&ready, 1, kPollMs) < 0 && errno != EINTR)
            break;
        const ssize_t n = ::read(errors.get(), buffer, sizeof buffer);
        // A read of 0 means every writer is gone, so rclone has ended; EAGAIN and EINTR just try
        // again.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            break;
        if (n < 0)
            continue;
        QByteArray said;
        {
            std::lock_guard lock(mutex_);
            // Keeps only the last 16 KiB: with 15 KiB kept and 4 KiB read, the oldest 3 KiB drop.
            // The match runs on this tail, so a serving line split across two reads is still
            // found.
            said_ = (said_ + QByteArray(buffer, n)).right(kSaidKept);
            said = said_;
        }
        if (listening)
            continue;
        // The match runs on a copy taken under the lock, so the regular expression runs without
        // holding the mutex.
        const QRegularExpressionMatch m = serving.match(QString::fromUtf8(said));
        if (!m.hasMatch())
            continue;
        listening = true;
        const auto port = quint16(m.captured(1).toUInt());
        // The connection made now serves the calls after the upload. A failure here shows
        // again in the call that needs the remote.
        post(port, {QStringLiteral("operations/fsinfo"), {{QStringLiteral("fs"), fs}}}, deadline);
        // The port is settled only after fsinfo returns, so a call waiting in portBy finds the
        // connection already made.
        settle(port);
    }
    // The pipe ended without a serving line: port 0 tells portBy that rclone never will listen.
    if (!listening)
        settle(0);
}

quint16 RcloneDaemon::portBy(const QDeadlineTimer &deadline, QString *error) {
    std::unique_lock lock(mutex_);
    // With its predicate, wait_until returns false only when the deadline has passed and settled_
    // is still false.
    if (!ready_.wait_until(lock, deadline.deadline<std::chrono::steady_clock>(),
                           [this] { return settled_; })) {
        *error = QStringLiteral("rclone rcd did not listen within offsite/timeout (%1 s)")
                     .arg(settings_.offsite.timeoutSeconds);
        return 0;
    }
    // Settled with port 0: the reason is the last line rclone said, so "a\nb" gives "b", or a
    // fixed text when rclone said nothing.
    if (port_ == 0) {
        const QString said = QString::fromUtf8(said_).trimmed();
        *error = said.isEmpty() ? QStringLiteral("rclone rcd ended before it listened")
                                : QStringLiteral("rclone rcd did not listen: %1")
                                      .arg(said.split(QLatin1Char('\n')).last());
    }
    return port_;
}

QString RcloneDaemon::call(const QString &method, const QJsonObject &params,
                           const QDeadlineTimer &deadline) {
    QString error;
    const quint16 port = portBy(deadline, &error);
    return port == 0 ? error : post(port, {method, params}, deadline);
}

QString RcloneDaemon::upload(const QString &fs, const QString &path, const QByteArray &content,
                             const QDeadlineTimer &deadline) {
    QString error;
    const quint16 port = portBy(deadline, &error);
    if (port == 0)
        return error;
    // Splits at the last slash: "a/b/c" gives remote "a/b" and file name "c", while "c" alone
    // gives an empty remote and name "c".
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    return post(port,
                {QStringLiteral("operations/uploadfile"),
                 {{QStringLiteral("fs"), fs},
                  {QStringLiteral("remote"), slash < 0 ? QString() : path.left(slash)},
                  // Without the hash check after the upload: on SFTP it costs a shell and md5sum
                  // on the server, for a few hundred bytes.
                  {QStringLiteral("_config"), QStringLiteral("{\"IgnoreChecksum\":true}")}},
                 &name,
                 &content},
                deadline);
}

// Each call builds its own network manager and event loop, so post runs on whichever thread calls
// it, the listener's included. The only state it shares is the constant user and password.
QString RcloneDaemon::post(quint16 port, const Request &r, const QDeadlineTimer &deadline) const {
    QNetworkAccessManager network;
    // NoProxy keeps a loopback request from being sent to a configured proxy.
    network.setProxy(QNetworkProxy::NoProxy);
    QUrl url(QStringLiteral("http://127.0.0.1:%1/%2").arg(port).arg(r.method));
    QNetworkRequest request;
    // HTTP Basic authentication with the same credentials given to rclone through RCLONE_RC_USER
    // and RCLONE_RC_PASS.
    request.setRawHeader("Authorization",
                         "Basic " +
                             QStringLiteral("%1:%2").arg(user_, password_).toUtf8().toBase64());
    QHttpMultiPart form(QHttpMultiPart::FormDataType);
    QNetworkReply *reply = nullptr;
    if (r.file) {
        // rclone takes a file's parameters from the query and the file from the form.
        QUrlQuery query;
        // Each parameter goes in as QJsonValue::toString, which gives an empty text for a value
        // that is not a JSON string.
        for (auto it = r.params.constBegin(); it != r.params.constEnd(); ++it)
            query.addQueryItem(it.key(), it.value().toString());
        url.setQuery(query);
        request.setUrl(url);
        QHttpPart part;
        // The name in RFC 2231's form, which rclone decodes: any character arrives as it is.
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QByteArray("form-data; name=\"file\"; filename*=UTF-8''") +
                           QUrl::toPercentEncoding(*r.fileName));
        part.setBody(*r.file);
        form.append(part);
        reply = network.post(request, &form);
    } else {
        request.setUrl(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        reply = network.post(request, QJsonDocument(r.params).toJson(QJsonDocument::Compact));
    }
    // The reply is deleted when post returns, on every path, after the abort when the request
    // timed out.
    const std::unique_ptr<QNetworkReply> owned(reply);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The timer ends the loop when the deadline passes; a deadline already past gives 0 ms, so the
    // loop quits at once.
    QTimer::singleShot(std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime())),
                       &loop, &QEventLoop::quit);
    // The reply may have finished before finished was connected, and then exec would wait for a
    // signal that already came.
    if (!reply->isFinished())
        loop.exec();
    // Still unfinished after the loop means the timer ended it.
    if (!reply->isFinished()) {
        reply->abort();
        return QStringLiteral("rclone %1 did not answer within offsite/timeout (%2 s)")
            .arg(r.method)
            .arg(settings_.offsite.timeoutSeconds);
    }
    if (reply->error() == QNetworkReply::NoError)
        return {};
    // Uses the "error" field of rclone's JSON answer, or Qt's error text when that field is empty
    // or missing.
    const QString said =
        QJsonDocument::fromJson(reply->readAll()).object().value(QLatin1String("error")).toString();
    return QStringLiteral("rclone %1 failed: %2")
        .arg(r.method, said.isEmpty() ? reply->errorString() : said);
}

} // namespace sc
