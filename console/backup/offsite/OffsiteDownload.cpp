/*
 * Downloads one off-site object with rclone cat, piping it through age --decrypt when its record
 * says it is encrypted, and hashes and counts the plain stream as it arrives. start() launches the
 * pipeline, downloadOffsite() drains the last process of it, and endOf() collects the exit of both
 * processes before the size and SHA-256 are compared with the record. With a target, the bytes go
 * to a hidden part file that is renamed only after every check passed.
 */
#include "backup/offsite/OffsiteDownload.h"

#include "backup/offsite/OffsiteProcess.h"
#include "backup/offsite/OffsiteRemote.h"
#include "core/Digest.h"
#include "core/Settings.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace sc {

namespace {

// How long each wait for output lasts before the loop checks the processes and the deadline again.
constexpr int kPoll = 100; // ms

// The plain stream: rclone's output, through age when the object is encrypted.
struct Pipeline {
    QProcess rclone;
    QProcess age;
    bool decrypting = false;
    // The process whose standard output carries the plain bytes: age when decrypting, rclone
    // otherwise.
    QProcess &last() { return decrypting ? age : rclone; }
};

QString start(Pipeline &p, const Settings &settings, const OffsiteRecord &record,
              const QString &identity) {
    OffsiteProcess::prepareRclone(p.rclone, settings, {QStringLiteral("cat")},
                                  {OffsiteRemote::url(settings, record.objectPath())});
    // age is started first so that it is there to take rclone's output as soon as rclone runs.
    if (p.decrypting) {
        OffsiteProcess::prepare(
            p.age, settings.tools.age,
            {QStringLiteral("--decrypt"), QStringLiteral("--identity"), identity});
        // rclone's standard output is connected straight to age's standard input, so the encrypted
        // bytes never reach this process.
        p.rclone.setStandardOutputProcess(&p.age);
        p.age.start();
        if (!p.age.waitForStarted())
            return OffsiteProcess::failureOf(p.age, QStringLiteral("age"));
    }
    p.rclone.start();
    if (!p.rclone.waitForStarted())
        return OffsiteProcess::failureOf(p.rclone, QStringLiteral("rclone"));
    return {};
}

// Why the pipeline failed, rclone's reason before age's: age only sees a stream cut short.
QString endOf(Pipeline &p, const QDeadlineTimer &deadline) {
    // Both processes must end within the same deadline; finishBy kills the one that does not, and
    // a timeout is reported before any exit status.
    const bool inTime = OffsiteProcess::finishBy(p.rclone, deadline) &&
                        (!p.decrypting || OffsiteProcess::finishBy(p.age, deadline));
    if (!inTime)
        return QStringLiteral("the download did not end within offsite/timeout");
    // rclone is checked first: when it fails, age usually fails too on a cut stream, and rclone's
    // reason is the useful one.
    for (QProcess *process : {&p.rclone, &p.age}) {
        if (process == &p.age && !p.decrypting)
            break;
        if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0)
            return OffsiteProcess::failureOf(*process, process == &p.age
                                                           ? QStringLiteral("age --decrypt")
                                                           : QStringLiteral("rclone cat"));
    }
    return {};
}

} // namespace

QString downloadOffsite(const Settings &settings, const OffsiteRecord &record,
                        const QString &identity, const QString &target,
                        const QDeadlineTimer &deadline) {
    // The part file sits beside the target with a leading dot, so "/srv/x/a.tar" is written as
    // "/srv/x/.a.tar.part"; without a target there is no part file and nothing is written.
    const QString part = target.isEmpty()
                             ? QString()
                             : QFileInfo(target).path() + QStringLiteral("/.") +
                                   QFileInfo(target).fileName() + QStringLiteral(".part");
    if (!target.isEmpty() && QFileInfo::exists(target))
        return QStringLiteral("%1 is there already: it is not overwritten").arg(target);
    QFile out(part);
    // NewOnly makes the open fail when a part file is there already, and the file is made readable
    // and writable by its owner only.
    if (!part.isEmpty() && !out.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                                     QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return QStringLiteral("cannot write %1: %2").arg(part, out.errorString());
    Pipeline p;
    p.decrypting = record.encryption == QLatin1String("age");
    QString failure = start(p, settings, record, identity);
    Digest hash;
    qint64 size = 0;
    // The loop ends on the first failure, when the output process stops, or when the deadline
    // passes; endOf then reports the timeout or the exit.
    while (failure.isEmpty() && p.last().state() == QProcess::Running && !deadline.hasExpired()) {
        p.last().waitForReadyRead(kPoll);
        const QByteArray piece = p.last().readAllStandardOutput();
        hash.addData(piece);
        size += piece.size();
        // Every piece is hashed and counted whether or not it is written, so the check also works
        // without a target.
        if (out.isOpen() && out.write(piece) != piece.size())
            failure = QStringLiteral("cannot write %1: %2").arg(part, out.errorString());
    }
    if (failure.isEmpty())
        failure = endOf(p, deadline);
    // Output that came between the last read and the end of the processes is still hashed and
    // written here.
    const QByteArray rest = p.last().readAllStandardOutput();
    hash.addData(rest);
    size += rest.size();
    if (failure.isEmpty() && out.isOpen() && (out.write(rest) != rest.size() || !out.flush()))
        failure = QStringLiteral("cannot write %1: %2").arg(part, out.errorString());
    const QString sha256 = hash.hex();
    // A size or hash that differs from the record is only reported when nothing failed before, so
    // the first cause is the one returned.
    if (failure.isEmpty() && (size != record.plainSize || sha256 != record.plainSha256))
        failure = QStringLiteral("%1 decrypted to %2 bytes with SHA-256 %3; its record says %4 "
                                 "bytes with SHA-256 %5")
                      .arg(record.path)
                      .arg(size)
                      .arg(sha256)
                      .arg(record.plainSize)
                      .arg(record.plainSha256);
    // Without a part file there is nothing to move or remove, only the outcome of the check.
    if (!out.isOpen())
        return failure;
    out.close();
    if (failure.isEmpty() && !QFile::rename(part, target))
        failure = QStringLiteral("cannot move %1 to %2").arg(part, target);
    // On any failure the part file is deleted, so the target never holds unchecked bytes.
    if (!failure.isEmpty())
        QFile::remove(part);
    return failure;
}

} // namespace sc
