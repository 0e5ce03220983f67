#include "backup/offsite/OffsiteUpload.h"

#include "backup/offsite/OffsiteProcess.h"
#include "backup/offsite/OffsiteRemote.h"
#include "backup/offsite/StreamHashes.h"
#include "core/Settings.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <optional>

namespace sc {

namespace {

constexpr qint64 kPiece = 1 << 20;
// What may wait in a pipe's buffer: memory stays bounded whatever the remote's pace.
constexpr qint64 kBacklog = 4 << 20;
constexpr int kPoll = 100; // ms between looks at stop and the deadline

struct Stream {
    explicit Stream(const Settings &s) : settings(s) {}
    const Settings &settings;
    QFile file;
    QProcess age;
    QProcess rclone;
    StreamHashes plain{false};
    StreamHashes sent;
    bool encrypting = false;
    bool fileDone = false;
    QByteArray rcloneSaid; // its standard error
};

// Whether rclone said, at the end of the upload, that the remote's hash of the object (MD5 or
// SHA-256, the remote's own, over SFTP computed on the server) equals its hash of what it
// read, and that hash is the console's of the stream it sent, with the same size: the check
// after the upload without a second connection. Anything else, such as a remote that keeps
// no hash, leaves the check to OffsiteRemote::checkObject.
bool hashChecked(const QByteArray &rcloneSaid, const OffsiteRemote::Sent &sent) {
    static const QRegularExpression okLine(QStringLiteral(": (md5|sha256) = ([0-9a-f]+) OK$"),
                                           QRegularExpression::MultilineOption);
    const QString said = QString::fromUtf8(rcloneSaid);
    const QRegularExpressionMatch ok = okLine.match(said);
    if (!ok.hasMatch() || !said.contains(QLatin1String("of src and dst objects identical")))
        return false;
    return ok.captured(2) == (ok.captured(1) == QLatin1String("md5") ? sent.md5 : sent.sha256);
}

// Gives age (or, without encryption, rclone) the next piece of the file once it has taken
// the last.
QString feed(Stream &s) {
    QProcess &reader = s.encrypting ? s.age : s.rclone;
    if (s.fileDone || reader.bytesToWrite() > kBacklog)
        return {};
    const QByteArray piece = s.file.read(kPiece);
    if (piece.isEmpty()) {
        if (s.file.error() != QFileDevice::NoError)
            return QStringLiteral("cannot read %1: %2")
                .arg(s.file.fileName(), s.file.errorString());
        s.fileDone = true;
        reader.closeWriteChannel();
        return {};
    }
    s.plain.add(piece);
    if (!s.encrypting)
        s.sent.add(piece);
    reader.write(piece);
    return {};
}

// Passes what age wrote to rclone. Nothing moves between the pipes but in the calls that
// wait: each side is given what it can take at once, so that neither waits for the other.
void pass(Stream &s) {
    if (s.encrypting) {
        s.age.waitForReadyRead(s.rclone.bytesToWrite() ? 0 : kPoll);
        const QByteArray out = s.age.readAllStandardOutput();
        s.sent.add(out);
        s.rclone.write(out);
    }
    // Waits for rclone to take a piece: age's output waits in its pipe meanwhile.
    if (s.rclone.bytesToWrite())
        s.rclone.waitForBytesWritten(kPoll);
}

QString pump(Stream &s, const QDeadlineTimer &deadline, const std::atomic_bool &stop) {
    for (;;) {
        if (stop)
            return QStringLiteral("the console is closing");
        if (deadline.hasExpired())
            return QStringLiteral("the upload did not end within offsite/timeout (%1 s)")
                .arg(s.settings.offsite.timeoutSeconds);
        if (const QString failure = feed(s); !failure.isEmpty())
            return failure;
        pass(s);
        while (s.rclone.bytesToWrite() > kBacklog && s.rclone.state() == QProcess::Running &&
               !deadline.hasExpired() && !stop)
            s.rclone.waitForBytesWritten(kPoll);
        if (s.rclone.state() != QProcess::Running)
            return s.fileDone && !s.encrypting && !s.rclone.bytesToWrite()
                       ? QString()
                       : OffsiteProcess::failureOf(s.rclone, QStringLiteral("rclone rcat"));
        if (!s.encrypting && s.fileDone)
            return {};
        if (s.encrypting && s.age.state() == QProcess::NotRunning && !s.age.bytesAvailable()) {
            if (s.age.exitStatus() != QProcess::NormalExit || s.age.exitCode() != 0)
                return OffsiteProcess::failureOf(s.age, QStringLiteral("age"));
            s.rclone.closeWriteChannel();
            return {};
        }
    }
}

// Streams the file to the hidden name; what went wrong.
QString send(Stream &s, const QString &part, const QDeadlineTimer &deadline,
             const std::atomic_bool &stop) {
    if (!s.file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read %1: %2").arg(s.file.fileName(), s.file.errorString());
    // With its debug lines: they carry the hash the remote has for the object, which rclone
    // reads at the end of the upload (see hashChecked).
    OffsiteProcess::prepareRclone(s.rclone, s.settings, {QStringLiteral("rcat")},
                                  {OffsiteRemote::url(s.settings, part)}, true);
    s.rclone.start();
    if (!s.rclone.waitForStarted())
        return OffsiteProcess::failureOf(s.rclone, QStringLiteral("rclone"));
    if (s.encrypting) {
        OffsiteProcess::prepare(s.age, s.settings.tools.age,
                                {QStringLiteral("--encrypt"), QStringLiteral("--recipients-file"),
                                 s.settings.offsite.recipients});
        s.age.start();
        if (!s.age.waitForStarted())
            return OffsiteProcess::failureOf(s.age, QStringLiteral("age"));
    }
    QString failure = pump(s, deadline, stop);
    if (failure.isEmpty() && !s.rclone.bytesToWrite())
        s.rclone.closeWriteChannel();
    if (!failure.isEmpty()) {
        s.age.kill();
        s.rclone.kill();
    }
    OffsiteProcess::finishBy(s.age, deadline);
    if (!OffsiteProcess::finishBy(s.rclone, deadline) && failure.isEmpty())
        failure = QStringLiteral("the upload did not end within offsite/timeout (%1 s)")
                      .arg(s.settings.offsite.timeoutSeconds);
    s.rcloneSaid = s.rclone.readAllStandardError();
    if (failure.isEmpty() &&
        (s.rclone.exitStatus() != QProcess::NormalExit || s.rclone.exitCode() != 0))
        failure = OffsiteProcess::failureOf(s.rclone, QStringLiteral("rclone rcat"), s.rcloneSaid);
    return failure;
}

// Moves the checked object to its name and writes its record beside it, at once: a record
// whose object is not there (the move failed) does not count as a copy (see
// OffsiteSelection::notYetCopied), and a record cut short is not one the console wrote.
QString publish(const Settings &settings, const QString &part, const OffsiteRecord &r,
                const QDeadlineTimer &deadline) {
    QProcess move;
    QProcess record;
    OffsiteProcess::prepareRclone(
        move, settings, {QStringLiteral("moveto")},
        {OffsiteRemote::url(settings, part), OffsiteRemote::url(settings, r.objectPath())});
    OffsiteProcess::prepareRclone(
        record, settings, {QStringLiteral("rcat")},
        {OffsiteRemote::url(settings, OffsiteRecord::recordPathOf(r.path))});
    move.start();
    record.start();
    record.write(r.toJsonLine());
    record.closeWriteChannel();
    for (auto [process, name] : {std::pair{&move, "rclone moveto"}, {&record, "rclone rcat"}}) {
        if (!OffsiteProcess::finishBy(*process, deadline))
            return QStringLiteral("%1 did not end within offsite/timeout").arg(QLatin1String(name));
        if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0)
            return OffsiteProcess::failureOf(*process, QLatin1String(name));
    }
    return {};
}

} // namespace

OffsiteUploadResult uploadOffsite(const Settings &settings, const OffsiteItem &item,
                                  const QDateTime &backupTime, const std::atomic_bool &stop) {
    const QDeadlineTimer deadline(qint64(settings.offsite.timeoutSeconds) * 1000);
    Stream s(settings);
    s.file.setFileName(item.localFile);
    s.encrypting = settings.offsite.encrypt == Settings::Offsite::Encrypt::Age;
    OffsiteRecord r;
    r.path = item.remotePath;
    r.encryption = s.encrypting ? QStringLiteral("age") : QStringLiteral("none");
    const QString part = OffsiteRemote::partOf(r.objectPath());
    QString failure = send(s, part, deadline, stop);
    const QString plain = s.plain.sha256();
    const OffsiteRemote::Sent sent{s.sent.size(), s.sent.sha256(), s.sent.md5()};
    if (failure.isEmpty() && plain != item.plainSha256)
        failure = QStringLiteral("%1 is not the file its manifest describes: its SHA-256 is %2, "
                                 "not %3")
                      .arg(item.localFile, plain, item.plainSha256);
    if (failure.isEmpty() && !hashChecked(s.rcloneSaid, sent))
        failure = OffsiteRemote::checkObject(settings, part, sent, deadline);
    r.plainSize = s.file.size();
    r.plainSha256 = plain;
    r.storedSize = sent.size;
    r.storedSha256 = sent.sha256;
    r.storedMd5 = sent.md5;
    r.copied = QDateTime::currentDateTimeUtc();
    r.backupTime = backupTime;
    if (failure.isEmpty())
        failure = publish(settings, part, r, deadline);
    if (!failure.isEmpty()) {
        // Best effort: what stays is a hidden part, never a final name.
        OffsiteRemote::remove(settings, {part}, QDeadlineTimer(10000));
        return {false, failure, {}};
    }
    return {true, {}, r};
}

} // namespace sc
