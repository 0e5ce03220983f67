#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace sc::test {

// The remotes the off-site tests copy to, on loopback in a folder of their own: a real sshd
// (SFTP, key authentication) and "rclone serve webdav" (a user with a password), with the
// rclone config that reaches both ("sftp:" and "dav:") and an age key pair. One instance is
// shared by the tests of a program (shared()); a test that stops a server makes its own.
class OffsiteServers {
public:
    OffsiteServers();
    ~OffsiteServers();

    static OffsiteServers &shared();

    // Empty when both servers answer; what failed otherwise.
    const QString &problem() const { return problem_; }

    QString rcloneConfig() const { return path(QStringLiteral("rclone.conf")); }
    QString recipients() const { return path(QStringLiteral("age.pub")); }
    QString identity() const { return path(QStringLiteral("age.key")); }
    // The remote (for offsite/remote) of each server, each a fresh folder below it, and the
    // folder on this machine where its objects land.
    struct Remote {
        QString remote;
        QString disk;
    };
    Remote sftp(const QString &folder) const;
    Remote webdav(const QString &folder) const;
    // The WebDAV password, which must never be seen in an argv or a log.
    static QString webdavPassword() { return QStringLiteral("dav-s3cret-Pw-8841"); }

    // Stops sshd, as a remote that goes away.
    void stopSftp();

private:
    QString path(const QString &name) const { return dir_.filePath(name); }
    QString startSftp();
    QString startWebdav();

    QTemporaryDir dir_;
    QProcess sshd_;
    QProcess webdav_;
    QString problem_;
};

} // namespace sc::test

// Fails the current test when the remotes did not start (sshd, rclone or age missing).
#define SC_REQUIRE_OFFSITE_SERVERS(servers)                                                        \
    ASSERT_TRUE((servers).problem().isEmpty()) << (servers).problem().toStdString()
