#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace sc::test {

// A MariaDB server of its own, made by scripts/local-db in a temporary folder, for tests that
// need another server setting or that kill or freeze the server. It is stopped and its folder
// removed at the end. Every wait is bounded; failures throw std::runtime_error.
class ThrowawayServer {
public:
    // options: those of scripts/local-db start (for example --lower-case-table-names).
    explicit ThrowawayServer(const QStringList &options = {});
    ~ThrowawayServer();
    ThrowawayServer(const ThrowawayServer &) = delete;
    ThrowawayServer &operator=(const ThrowawayServer &) = delete;

    // The settings file that names the server (its socket and account).
    QString config() const;

    // Starts the server again after kill().
    void start();
    // SIGKILL: the server dies at once, as in a power cut.
    void kill();
    // SIGSTOP and SIGCONT: the server keeps its connections but does not answer.
    void freeze();
    void thaw();

private:
    void localDb(const QStringList &arguments) const;
    qint64 pid() const;

    QTemporaryDir dir_;
    QStringList options_;
};

} // namespace sc::test
