/*
 * Works on the remote itself through rclone: the URL of a path, checks of the off-site settings
 * and the recipients file, reading every record in one rclone cat, listing objects, checking an
 * uploaded object against what was sent, and deleting paths. Each call to the remote goes through
 * OffsiteProcess::runRclone with the caller's deadline. A remote folder that does not exist yet
 * counts as empty, not as a failure, for both the records and the listing.
 */
#include "backup/offsite/OffsiteRemote.h"

#include "backup/folder/BackupFiles.h"
#include "backup/offsite/OffsiteProcess.h"
#include "core/Digest.h"
#include "core/Settings.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace sc {

namespace OffsiteRemote {

namespace {

// The hashes asked of the remote: only those the console keeps, as each costs the remote a
// read of the whole object (over SFTP a command on the server).
const QStringList kHashes = {QStringLiteral("--hash"), QStringLiteral("--hash-type"),
                             QStringLiteral("sha256"), QStringLiteral("--hash-type"),
                             QStringLiteral("md5")};

// The remote's folder is not made yet (the first copy makes it): it holds nothing.
bool isMissingFolder(const OffsiteProcess::Result &result) {
    // The folder is recognised only by this text in rclone's reason.
    return result.reason.contains(QLatin1String("directory not found"));
}

// An age public key: X25519 ("age1..."), or an SSH key age encrypts to.
bool isRecipient(const QByteArray &line) {
    return line.startsWith("age1") || line.startsWith("ssh-ed25519 ") ||
           line.startsWith("ssh-rsa ");
}

// Lines are numbered from 1, counting blank and comment lines, so a reported line number matches
// the file.
QString recipientsProblem(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read offsite/recipients %1: %2")
            .arg(path, file.errorString());
    int number = 0;
    int keys = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        ++number;
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (!isRecipient(line))
            return QStringLiteral("offsite/recipients %1, line %2: not an age public key "
                                  "(age1... or an SSH public key)")
                .arg(path)
                .arg(number);
        ++keys;
    }
    // A file with only comments or blank lines is refused, since age needs at least one recipient.
    if (!keys)
        return QStringLiteral("offsite/recipients %1 holds no age public key").arg(path);
    return {};
}

QString differs(const char *what, const QString &remote, const QString &sent) {
    return QStringLiteral("the remote's %1 is %2, the stream sent had %3")
        .arg(QLatin1String(what), remote, sent);
}

// The SHA-256 of the object, downloaded: for remotes that keep no hash.
QString downloadedSha256(const Settings &settings, const QString &path,
                         const QDeadlineTimer &deadline, QString *error) {
    QProcess process;
    OffsiteProcess::prepareRclone(process, settings, {QStringLiteral("cat")},
                                  {url(settings, path)});
    process.start();
    Digest hash;
    // waitForStarted returns at once once the process runs, so the loop only reads output until
    // rclone ends or the deadline passes.
    while (process.waitForStarted() && process.state() != QProcess::NotRunning &&
           !deadline.hasExpired()) {
        process.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 1000)));
        hash.addData(process.readAllStandardOutput());
    }
    if (!OffsiteProcess::finishBy(process, deadline)) {
        *error = QStringLiteral("the download for the check did not end within offsite/timeout");
        return {};
    }
    hash.addData(process.readAllStandardOutput());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = OffsiteProcess::failureOf(process, QStringLiteral("rclone cat"));
        return {};
    }
    return hash.hex();
}

} // namespace

QString url(const Settings &settings, const QString &path) {
    const QString &remote = settings.offsite.remote;
    // The remote's ':' or '/' ending is kept without a second separator: "r:" with "a/b" gives
    // "r:a/b", "r:base" gives "r:base/a/b", and an empty path gives the remote itself.
    if (path.isEmpty() || remote.endsWith(QLatin1Char(':')) || remote.endsWith(QLatin1Char('/')))
        return remote + path;
    return remote + QLatin1Char('/') + path;
}

QString partOf(const QString &path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // Only the last name is changed, so "a/b/c" becomes "a/b/" followed by
    // BackupFiles::partOf("c"); a path without '/' is changed whole.
    return path.left(slash + 1) + BackupFiles::partOf(path.mid(slash + 1));
}

// The first problem found is returned: remote not set, then the settings' own offsite problems,
// then the recipients when encrypting with age; empty when copies can start.
QString startProblem(const Settings &settings) {
    if (!settings.offsite.enabled())
        return QStringLiteral("offsite/remote is not set: no off-site copies");
    if (const QStringList problems = settings.problemsIn({QStringLiteral("offsite")});
        !problems.isEmpty())
        return problems.join(QStringLiteral("; "));
    if (settings.offsite.encrypt == Settings::Offsite::Encrypt::Age) {
        if (settings.offsite.recipients.isEmpty())
            return QStringLiteral("offsite/encrypt=age needs offsite/recipients, the file of "
                                  "the age public keys to encrypt to");
        return recipientsProblem(settings.offsite.recipients);
    }
    return {};
}

std::optional<QList<OffsiteRecord>> records(const Settings &settings,
                                            const QDeadlineTimer &deadline, QStringList *problems,
                                            QString *error) {
    // One call for all of them: each call to a remote costs a connection.
    const OffsiteProcess::Result listed =
        OffsiteProcess::runRclone(settings,
                                  {QStringLiteral("cat"), QStringLiteral("--include"),
                                   QStringLiteral("*") + OffsiteRecord::recordPathOf({})},
                                  {url(settings, {})}, deadline);
    if (!listed.ok) {
        // A remote folder not made yet gives an empty list, not an error.
        if (isMissingFolder(listed))
            return QList<OffsiteRecord>();
        *error = QStringLiteral("cannot read the records of %1: %2")
                     .arg(settings.offsite.remote, listed.reason);
        return std::nullopt;
    }
    return readOffsiteRecords(listed.output, problems);
}

QString checkObject(const Settings &settings, const QString &path, const Sent &sent,
                    const QDeadlineTimer &deadline, QJsonObject listed) {
    // A listing entry from listing() saves a call; without one, lsjson --stat asks for this one
    // object with its hashes.
    if (listed.isEmpty()) {
        const OffsiteProcess::Result stat = OffsiteProcess::runRclone(
            settings, QStringList{QStringLiteral("lsjson"), QStringLiteral("--stat")} + kHashes,
            {url(settings, path)}, deadline);
        if (!stat.ok)
            return QStringLiteral("cannot read %1 on the remote: %2").arg(path, stat.reason);
        listed = QJsonDocument::fromJson(stat.output).object();
    }
    const qint64 remoteSize = listed.value(QLatin1String("Size")).toInteger(-1);
    // A missing Size reads as -1 and so never matches the size sent.
    if (remoteSize != sent.size)
        return differs("size", QString::number(remoteSize), QString::number(sent.size));
    const QJsonObject hashes = listed.value(QLatin1String("Hashes")).toObject();
    // The first hash that both the remote and the sent stream have decides, SHA-256 before MD5; a
    // mismatch there fails without trying the other.
    for (const auto &[name, value] : {std::pair{"sha256", sent.sha256}, {"md5", sent.md5}}) {
        const QString remote = hashes.value(QLatin1String(name)).toString();
        if (!remote.isEmpty() && !value.isEmpty())
            return remote == value ? QString() : differs(name, remote, value);
    }
    // When no hash is on both sides, the object is downloaded and its SHA-256 compared with the
    // one sent.
    QString error;
    const QString downloaded = downloadedSha256(settings, path, deadline, &error);
    if (!error.isEmpty())
        return error;
    return downloaded == sent.sha256 ? QString()
                                     : differs("downloaded SHA-256", downloaded, sent.sha256);
}

std::optional<QHash<QString, QJsonObject>> listing(const Settings &settings, bool withHashes,
                                                   const QDeadlineTimer &deadline, QString *error) {
    const OffsiteProcess::Result listed = OffsiteProcess::runRclone(
        settings,
        QStringList{QStringLiteral("lsjson"), QStringLiteral("--recursive"),
                    QStringLiteral("--files-only")} +
            (withHashes ? kHashes : QStringList()),
        {url(settings, {})}, deadline);
    QHash<QString, QJsonObject> objects;
    // A remote folder not made yet gives an empty map, as it holds no objects.
    if (!listed.ok && isMissingFolder(listed))
        return objects;
    if (!listed.ok) {
        *error = QStringLiteral("cannot list %1: %2").arg(settings.offsite.remote, listed.reason);
        return std::nullopt;
    }
    for (const QJsonValue &v : QJsonDocument::fromJson(listed.output).array())
        objects.insert(v.toObject().value(QLatin1String("Path")).toString(), v.toObject());
    return objects;
}

QString remove(const Settings &settings, const QStringList &paths, const QDeadlineTimer &deadline) {
    // An empty list runs no rclone and reports nothing.
    if (paths.isEmpty())
        return {};
    // The paths go on standard input, one per line, through --files-from-raw, so they never appear
    // in argv; the result is rclone's reason, empty when the deletion passed.
    return OffsiteProcess::runRclone(
               settings,
               {QStringLiteral("delete"), QStringLiteral("--files-from-raw"), QStringLiteral("-")},
               {url(settings, {})}, deadline, paths.join(QLatin1Char('\n')).toUtf8() + '\n')
        .reason;
}

} // namespace OffsiteRemote

} // namespace sc
