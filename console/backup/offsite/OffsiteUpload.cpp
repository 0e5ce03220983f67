#include "backup/offsite/OffsiteUpload.h"

#include "backup/offsite/OffsiteProcess.h"
#include "backup/offsite/OffsiteRemote.h"
#include "backup/offsite/PipeRelay.h"
#include "backup/offsite/RcloneDaemon.h"
#include "backup/offsite/StreamHashes.h"
#include "core/ChildPipe.h"
#include "core/Settings.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <fcntl.h>

namespace sc {

namespace {

struct Stream {
    Stream(const Settings &s, bool encrypt) : settings(s), encrypting(encrypt) {}
    const Settings &settings;
    const bool encrypting;
    QProcess age;
    QProcess rclone;
    StreamHashes plain;
    StreamHashes sent;
    QByteArray ageSaid; // their standard error
    QByteArray rcloneSaid;
};

QString timedOut(const Settings &settings) {
    return QStringLiteral("the upload did not end within offsite/timeout (%1 s)")
        .arg(settings.offsite.timeoutSeconds);
}

// Why the children failed once the relay has ended. The reader of the first broken flow is
// where it started (rclone refused, then age lost its reader); else the first that failed.
QString endOf(Stream &s, int brokenFlow, const QDeadlineTimer &deadline) {
    if (!OffsiteProcess::finishBy(s.rclone, deadline) ||
        (s.encrypting && !OffsiteProcess::finishBy(s.age, deadline)))
        return timedOut(s.settings);
    const auto failed = [](const QProcess &p) {
        return p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0;
    };
    if (s.encrypting && brokenFlow != 1 && failed(s.age))
        return OffsiteProcess::failureOf(s.age, QStringLiteral("age"), s.ageSaid);
    if (failed(s.rclone))
        return OffsiteProcess::failureOf(s.rclone, QStringLiteral("rclone rcat"), s.rcloneSaid);
    if (brokenFlow >= 0)
        return QStringLiteral("%1 stopped reading before the end of the stream")
            .arg(brokenFlow == 0 && s.encrypting ? QStringLiteral("age")
                                                 : QStringLiteral("rclone rcat"));
    return {};
}

// What rclone said at the end of the upload: that the remote's hash of the object (MD5 or
// SHA-256, the remote's own, over SFTP computed on the server) equals rclone's hash of the
// stream it read from the console's pipe, the bytes the console hashed. The check after the
// upload without a second connection. rclone's MD5 is the record's: an MD5 of the console's
// own cost it 0.2 s of processor time per 120 MB, on the cores the upload needs. A SHA-256
// must also be the console's.
struct RcloneCheck {
    bool done = false; // else, as for a remote that keeps no hash, OffsiteRemote::checkObject
    QString md5;
};

RcloneCheck checkedByRclone(const QByteArray &rcloneSaid, const QString &sentSha256) {
    static const QRegularExpression okLine(
        QStringLiteral(": (?:md5 = ([0-9a-f]{32})|sha256 = ([0-9a-f]{64})) OK$"),
        QRegularExpression::MultilineOption);
    const QString said = QString::fromUtf8(rcloneSaid);
    const QRegularExpressionMatch ok = okLine.match(said);
    if (!ok.hasMatch() || !said.contains(QLatin1String("of src and dst objects identical")))
        return {};
    if (ok.hasCaptured(1))
        return {true, ok.captured(1)};
    return {ok.captured(2) == sentSha256, {}};
}

// Streams the file to the hidden name, through age when encrypting: the relay hands each piece
// on as soon as the next process can take it, and hashes it on the way. What went wrong.
QString send(Stream &s, const QString &localFile, const QString &part,
             const QDeadlineTimer &deadline, const std::atomic_bool &stop) {
    OwnedFd file(::open(QFile::encodeName(localFile).constData(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        return QStringLiteral("cannot read %1: %2")
            .arg(localFile, QString::fromLocal8Bit(std::strerror(errno)));
    QString error;
    ChildPipe toRclone = ChildPipe::make(&error);
    ChildPipe rcloneErrors = ChildPipe::make(&error);
    ChildPipe toAge, fromAge, ageErrors;
    if (s.encrypting) {
        toAge = ChildPipe::make(&error);
        fromAge = ChildPipe::make(&error);
        ageErrors = ChildPipe::make(&error);
    }
    if (!error.isEmpty())
        return error;
    // Unannounced (no --size), rclone hashes what it reads and compares the remote's hash at
    // the end: its debug lines say so (see checkedByRclone).
    OffsiteProcess::prepareRclone(s.rclone, s.settings, {QStringLiteral("rcat")},
                                  {OffsiteRemote::url(s.settings, part)}, true,
                                  {toRclone.read.get(), -1, rcloneErrors.write.get()});
    s.rclone.setStandardOutputFile(QProcess::nullDevice());
    s.rclone.start();
    if (!s.rclone.waitForStarted())
        return OffsiteProcess::failureOf(s.rclone, QStringLiteral("rclone"));
    if (s.encrypting) {
        OffsiteProcess::prepare(s.age, s.settings.tools.age,
                                {QStringLiteral("--encrypt"), QStringLiteral("--recipients-file"),
                                 s.settings.offsite.recipients},
                                {toAge.read.get(), fromAge.write.get(), ageErrors.write.get()});
        s.age.start();
        if (!s.age.waitForStarted()) {
            s.rclone.kill();
            s.rclone.waitForFinished();
            return OffsiteProcess::failureOf(s.age, QStringLiteral("age"));
        }
    }
    // The children hold their ends now. Without the console's copies, each reader sees the end
    // of its stream when its one writer is done.
    for (ChildPipe *p : {&toRclone, &toAge})
        p->read.reset();
    for (ChildPipe *p : {&rcloneErrors, &fromAge, &ageErrors})
        p->write.reset();
    PipeRelay relay;
    relay.flow(std::move(file), std::move(s.encrypting ? toAge.write : toRclone.write),
               [&s](QByteArrayView piece) {
                   s.plain.add(piece);
                   if (!s.encrypting)
                       s.sent.add(piece);
               });
    if (s.encrypting) {
        relay.flow(std::move(fromAge.read), std::move(toRclone.write),
                   [&s](QByteArrayView piece) { s.sent.add(piece); });
        relay.collect(std::move(ageErrors.read), &s.ageSaid);
    }
    relay.collect(std::move(rcloneErrors.read), &s.rcloneSaid);
    const PipeRelay::Result relayed = relay.run(deadline, stop);
    if (relayed.ending == PipeRelay::Result::Ending::Done)
        return endOf(s, relayed.flow, deadline);
    s.age.kill();
    s.rclone.kill();
    s.age.waitForFinished();
    s.rclone.waitForFinished();
    switch (relayed.ending) {
    case PipeRelay::Result::Ending::Stopped:
        return QStringLiteral("the console is closing");
    case PipeRelay::Result::Ending::TimedOut:
        return timedOut(s.settings);
    default:
        return QStringLiteral("cannot read %1: %2")
            .arg(relayed.flow == 0 ? localFile : QStringLiteral("age's output"), relayed.reason);
    }
}

// Moves the checked object to its name, then writes its record beside it: a record whose
// object is not there does not count as a copy (see OffsiteSelection::notYetCopied). Both go
// through the daemon, whose connection was made during the upload.
QString publish(RcloneDaemon &daemon, const Settings &settings, const QString &part,
                const OffsiteRecord &r, const QDeadlineTimer &deadline) {
    const QString folder = OffsiteRemote::url(settings, {});
    const QString moved = daemon.call(QStringLiteral("operations/movefile"),
                                      {{QStringLiteral("srcFs"), folder},
                                       {QStringLiteral("srcRemote"), part},
                                       {QStringLiteral("dstFs"), folder},
                                       {QStringLiteral("dstRemote"), r.objectPath()}},
                                      deadline);
    if (!moved.isEmpty())
        return moved;
    return daemon.upload(folder, OffsiteRecord::recordPathOf(r.path), r.toJsonLine(), deadline);
}

} // namespace

OffsiteUploadResult uploadOffsite(const Settings &settings, const OffsiteItem &item,
                                  const QDateTime &backupTime, const std::atomic_bool &stop) {
    const QDeadlineTimer deadline(qint64(settings.offsite.timeoutSeconds) * 1000);
    OffsiteRecord r;
    Stream s(settings, settings.offsite.encrypt == Settings::Offsite::Encrypt::Age);
    r.path = item.remotePath;
    r.encryption = s.encrypting ? QStringLiteral("age") : QStringLiteral("none");
    const QString part = OffsiteRemote::partOf(r.objectPath());
    // The daemon that publishes the object starts with the upload, so that its connection is
    // ready when the object is.
    RcloneDaemon daemon(settings);
    daemon.start(OffsiteRemote::url(settings, {}));
    QString failure = send(s, item.localFile, part, deadline, stop);
    const QString plain = s.plain.sha256();
    const OffsiteRemote::Sent sent{s.sent.size(), s.sent.sha256(), {}};
    if (failure.isEmpty() && plain != item.plainSha256)
        failure = QStringLiteral("%1 is not the file its manifest describes: its SHA-256 is %2, "
                                 "not %3")
                      .arg(item.localFile, plain, item.plainSha256);
    const RcloneCheck check = checkedByRclone(s.rcloneSaid, sent.sha256);
    if (failure.isEmpty() && !check.done)
        failure = OffsiteRemote::checkObject(settings, part, sent, deadline);
    r.plainSize = s.plain.size();
    r.plainSha256 = plain;
    r.storedSize = sent.size;
    r.storedSha256 = sent.sha256;
    r.storedMd5 = check.md5;
    r.copied = QDateTime::currentDateTimeUtc();
    r.backupTime = backupTime;
    if (failure.isEmpty())
        failure = publish(daemon, settings, part, r, deadline);
    if (!failure.isEmpty()) {
        // Best effort: what stays is a hidden part, never a final name.
        OffsiteRemote::remove(settings, {part}, QDeadlineTimer(10000));
        return {false, failure, {}};
    }
    return {true, {}, r};
}

} // namespace sc
