/*
 * Starts the remotes the off-site tests copy to, all on loopback under one temporary folder. The
 * constructor runs the steps in order: sftp, then webdav, then the age key pair. Each step runs
 * only while problem_ is still empty, so problem_ holds the first failure. startSftp creates
 * rclone.conf with write(), which truncates the file, and startWebdav appends its section to it,
 * so the two must run in that order. stopSftp kills sshd's connection processes and then its
 * process group; the destructor stops both servers.
 */
#include "support/OffsiteServers.h"

#include <QDir>
#include <QFile>
#include <QMultiHash>
#include <QThread>
#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sc::test {

namespace {

// A loopback socket: bound to port (0: any free one), or connected to it.
bool loopbackSocket(quint16 port, bool connectTo, quint16 *bound = nullptr) {
    // The descriptor is closed on every path. If socket() fails, the following calls fail on the
    // bad descriptor and the result is false.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const auto *at = reinterpret_cast<sockaddr *>(&address);
    // Binding port 0 lets the kernel choose a free port, which getsockname reads back into
    // address.
    const bool ok =
        connectTo ? ::connect(fd, at, length) == 0
                  : ::bind(fd, at, length) == 0 &&
                        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0;
    // When binding, this reports the port actually bound. On failure it is the port that was
    // passed in.
    if (bound)
        *bound = ntohs(address.sin_port);
    ::close(fd);
    return ok;
}

// The probe socket is closed before returning, so the server started next can bind the port.
// Returns 0 when the bind fails.
quint16 freePort() {
    quint16 port = 0;
    loopbackSocket(0, false, &port);
    return port;
}

// Tries to connect up to 200 times, 50 ms apart, so a server gets about ten seconds to start
// listening.
bool answers(quint16 port) {
    for (int i = 0; i < 200; ++i) {
        if (loopbackSocket(port, true))
            return true;
        QThread::msleep(50);
    }
    return false;
}

// Returns an empty string on success. A program that fails to start, runs past 30 s or exits
// non-zero yields a message carrying its stderr, and output is then left untouched.
QString run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("%1 failed: %2")
            .arg(program, QString::fromUtf8(process.readAllStandardError()));
    if (output)
        *output = process.readAllStandardOutput();
    return {};
}

// The result of open() is not checked; when it fails, nothing is written.
void write(const QString &path, const QByteArray &text) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
}

// The sshd processes below sshd (its connections), from /proc. Not the commands they run: a
// shell's start-up killed halfway may leave its locks behind.
QList<pid_t> sessionsOf(pid_t sshd) {
    QList<pid_t> found{sshd};
    QMultiHash<pid_t, pid_t> children;
    // Builds a map from parent pid to child pid covering only processes named (sshd), skipping
    // /proc entries that are not numbers.
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const pid_t pid = pid_t(entry.toInt(&isPid));
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!isPid || !stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const QByteArray line = stat.readAll();
        // Everything after ") " is split on spaces: rest[0] is the state and rest[1] the parent
        // pid. Searching for the last ')' skips any parentheses inside the name.
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1 && line.contains("(sshd)"))
            children.insert(pid_t(rest[1].toInt()), pid);
    }
    // found grows while it is walked, so every sshd descendant is collected, level by level. For
    // sshd 100 with child 200 and grandchild 300, found becomes 100, 200, 300, and 200, 300 is
    // returned.
    for (qsizetype i = 0; i < found.size(); ++i)
        found += children.values(found[i]);
    return found.mid(1);
}

} // namespace

OffsiteServers::OffsiteServers() {
    problem_ = startSftp();
    if (problem_.isEmpty())
        problem_ = startWebdav();
    if (problem_.isEmpty())
        problem_ = run(QStringLiteral("age-keygen"), {QStringLiteral("-o"), identity()});
    QByteArray publicKey;
    if (problem_.isEmpty())
        problem_ =
            run(QStringLiteral("age-keygen"), {QStringLiteral("-y"), identity()}, &publicKey);
    // Runs even after a failure. publicKey is then empty and the file holds only the comment line.
    write(recipients(), "# the off-site tests' key\n" + publicKey);
}

// sshd goes through stopSftp so that its connection processes die too. The webdav server is a
// single process and is killed directly.
OffsiteServers::~OffsiteServers() {
    stopSftp();
    webdav_.kill();
    webdav_.waitForFinished();
}

// Built on the first call and destroyed at program exit, so the servers start at most once per
// test program.
OffsiteServers &OffsiteServers::shared() {
    static OffsiteServers servers;
    return servers;
}

// -N with an empty argument gives both key pairs an empty passphrase, so sshd and rclone read them
// without prompting.
QString OffsiteServers::startSftp() {
    for (const char *key : {"host", "user"})
        if (QString failed = run(QStringLiteral("ssh-keygen"),
                                 {QStringLiteral("-q"), QStringLiteral("-t"),
                                  QStringLiteral("ed25519"), QStringLiteral("-N"), QString(),
                                  QStringLiteral("-f"), path(QLatin1String(key))});
            !failed.isEmpty())
            return failed;
    // Only the user key may log in: authorized_keys is a copy of user.pub.
    QFile::copy(path(QStringLiteral("user.pub")), path(QStringLiteral("authorized_keys")));
    const quint16 port = freePort();
    // The sessions' home is the server's folder: the commands rclone runs there (md5sum) start a
    // shell that reads no start-up files of this machine's user, as on a plain backup host.
    // Those of a developer's account (a language manager's set-up) cost each command 100 ms and
    // could leave locks behind when a test stopped the server.
    write(path(QStringLiteral("sshd_config")),
          QStringLiteral("Port %1\nListenAddress 127.0.0.1\nHostKey %2\nAuthorizedKeysFile %3\n"
                         "PasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                         "PermitRootLogin prohibit-password\nStrictModes no\nUsePAM no\n"
                         "PidFile %4\nSubsystem sftp internal-sftp\nLogLevel ERROR\n"
                         "SetEnv HOME=\"%5\"\n")
              .arg(port)
              .arg(path(QStringLiteral("host")), path(QStringLiteral("authorized_keys")),
                   path(QStringLiteral("sshd.pid")), dir_.path())
              .toUtf8());
    QDir().mkpath(QStringLiteral("/run/sshd")); // sshd's privilege separation
    sshd_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A group of its own: stopping it ends the sessions it forked too.
    sshd_.setChildProcessModifier([] { ::setsid(); });
    // -D keeps sshd in the foreground so that QProcess tracks the daemon itself, and -e sends its
    // log to stderr, which is forwarded.
    sshd_.start(QStringLiteral("/usr/sbin/sshd"),
                {QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"),
                 path(QStringLiteral("sshd_config"))});
    // The rclone section is written only after sshd accepts connections, so a config that names
    // this port always has a server behind it.
    if (!answers(port))
        return QStringLiteral("sshd did not start on port %1").arg(port);
    // Opens rclone.conf for writing, truncating it; startWebdav's later append relies on this
    // running first. The login user falls back to root when USER is unset.
    write(rcloneConfig(), QStringLiteral("[sftp]\ntype = sftp\nhost = 127.0.0.1\nport = %1\n"
                                         "user = %2\nkey_file = %3\n")
                              .arg(port)
                              .arg(qEnvironmentVariable("USER", QStringLiteral("root")),
                                   path(QStringLiteral("user")))
                              .toUtf8());
    return {};
}

QString OffsiteServers::startWebdav() {
    QDir().mkpath(path(QStringLiteral("dav")));
    const quint16 port = freePort();
    webdav_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The password reaches the server through its environment, not its argv.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("RCLONE_PASS"), webdavPassword());
    webdav_.setProcessEnvironment(environment);
    webdav_.start(QStringLiteral("rclone"),
                  {QStringLiteral("serve"), QStringLiteral("webdav"), QStringLiteral("--addr"),
                   QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("--user"),
                   QStringLiteral("console"), path(QStringLiteral("dav"))});
    if (!answers(port))
        return QStringLiteral("rclone serve webdav did not start on port %1").arg(port);
    // rclone's config stores the password in its obscured form, which the obscure command prints.
    // The trailing newline is trimmed before the value is written.
    QByteArray obscured;
    if (QString failed =
            run(QStringLiteral("rclone"), {QStringLiteral("obscure"), webdavPassword()}, &obscured);
        !failed.isEmpty())
        return failed;
    QFile config(rcloneConfig());
    // Appends to the file startSftp wrote, keeping its [sftp] section.
    config.open(QIODevice::Append);
    config.write(QStringLiteral("\n[dav]\ntype = webdav\nurl = http://127.0.0.1:%1/\nvendor = "
                                "other\nuser = console\npass = %2\n")
                     .arg(port)
                     .arg(QString::fromLatin1(obscured.trimmed()))
                     .toUtf8());
    return {};
}

// The remote path is the absolute folder on disk, since the SFTP server sees this machine's file
// system. The folder is created first.
OffsiteServers::Remote OffsiteServers::sftp(const QString &folder) const {
    const QString disk = path(QStringLiteral("sftp/") + folder);
    QDir().mkpath(disk);
    return {QStringLiteral("sftp:") + disk, disk};
}

// The WebDAV remote is relative to the served dav folder. The folder is not created here.
OffsiteServers::Remote OffsiteServers::webdav(const QString &folder) const {
    return {QStringLiteral("dav:") + folder, path(QStringLiteral("dav/") + folder)};
}

void OffsiteServers::stopSftp() {
    // processId() is 0 when sshd is not running, so nothing is killed then.
    const pid_t sshd = pid_t(sshd_.processId());
    if (sshd > 0) {
        // sshd puts each connection into a session of its own: its group's end leaves them.
        for (const pid_t session : sessionsOf(sshd))
            ::kill(session, SIGKILL);
        ::kill(-sshd, SIGKILL);
    }
    // Reaps sshd, so its QProcess reads as not running afterwards.
    sshd_.waitForFinished();
}

} // namespace sc::test
