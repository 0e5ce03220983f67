/*
 * Drives a private database server through scripts/local-db, passing it a subcommand, the
 * temporary folder and any further options. The pid in the folder's mysqld.pid ties the signal
 * methods to the process: kill, freeze and thaw read it each time. kill deletes the file, so a
 * later thaw does nothing. The destructor thaws first, so the stop command can reach a frozen
 * server.
 */
#include "support/ThrowawayServer.h"

#include <QFile>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <stdexcept>

namespace sc::test {

// The XXXXXX pattern gives each server a fresh folder under /tmp.
ThrowawayServer::ThrowawayServer(const QStringList &options)
    : dir_(QStringLiteral("/tmp/sc-server-XXXXXX")), options_(options) {
    if (!dir_.isValid())
        throw std::runtime_error("cannot make a folder for a throwaway server");
    start();
}

ThrowawayServer::~ThrowawayServer() {
    try {
        thaw();
        localDb({QStringLiteral("stop")});
    } catch (const std::exception &) {
        // Already gone; the folder goes with dir_.
    }
}

QString ThrowawayServer::config() const { return dir_.filePath("server-console.conf"); }

void ThrowawayServer::localDb(const QStringList &arguments) const {
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral(SC_SOURCE_DIR "/scripts/local-db"),
                 QStringList{arguments.first(), dir_.path()} + arguments.mid(1));
    // The script gets at most 120000 ms; one that hangs is killed, so the test does not block.
    if (!script.waitForFinished(120000)) {
        script.kill();
        script.waitForFinished(5000);
        throw std::runtime_error("scripts/local-db " + arguments.first().toStdString() +
                                 " did not end within two minutes");
    }
    if (script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0)
        throw std::runtime_error("scripts/local-db " + arguments.first().toStdString() +
                                 " failed: " + script.readAll().toStdString());
}

void ThrowawayServer::start() { localDb(QStringList{QStringLiteral("start")} + options_); }

qint64 ThrowawayServer::pid() const {
    QFile file(dir_.filePath("mysqld.pid"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the throwaway server has no pid file");
    return file.readAll().trimmed().toLongLong();
}

void ThrowawayServer::kill() {
    const qint64 server = pid();
    ::kill(pid_t(server), SIGKILL);
    // Signal 0 only checks that the process still exists; polling 1000 times at 10 ms gives the
    // ten seconds named in the error.
    for (int i = 0; i < 1000 && ::kill(pid_t(server), 0) == 0; ++i)
        QThread::msleep(10);
    if (::kill(pid_t(server), 0) == 0)
        throw std::runtime_error("the killed server is still there after ten seconds");
    QFile::remove(dir_.filePath("mysqld.pid"));
}

void ThrowawayServer::freeze() { ::kill(pid_t(pid()), SIGSTOP); }

void ThrowawayServer::thaw() {
    if (QFile::exists(dir_.filePath("mysqld.pid")))
        ::kill(pid_t(pid()), SIGCONT);
}

} // namespace sc::test
