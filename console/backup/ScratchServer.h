#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>

namespace sc {

// A throwaway private MariaDB server, for loading a backup to see that it loads. It runs from
// a data folder of its own, made in a hidden temporary folder
// (.server-console-drill-XXXXXX, mode 0700) of the given parent, initialised with the
// server's system tables only, with its own socket in that folder and no network, reading no
// option file: nothing is shared with the live server. The files a loaded backup may read or
// write (SELECT ... INTO OUTFILE, LOAD DATA) are confined to an empty folder of its own
// (--secure-file-priv). Durability is off and the buffers are
// small, as the server is thrown away and runs beside the live one. Its root account has no
// password; only the owner of the folder can reach the socket.
//
// Nothing here waits: start() ends in ready() or failed(), stop() in stopped(). Every wait
// for the server is bounded. The folder goes on stop, on failure and with this object (which
// kills a server still running). A marker file in the folder names the console and the
// server, so that removeAbandoned() can clear up after a console that died during a run.
class ScratchServer : public QObject {
    Q_OBJECT
public:
    struct Limits {
        int readyMs = 120000; // initialisation, then start until ready for connections
        int stopMs = 30000;   // clean shutdown before the server is killed
    };

    ScratchServer(QString program, QString parentFolder, QObject *parent = nullptr);
    ~ScratchServer() override;

    void setLimits(Limits limits) { limits_ = limits; }

    // ready() or failed() follows once, possibly before start() returns.
    void start();
    // Shuts the server down (killed after Limits::stopMs) and removes the folder; stopped()
    // follows once, with what could not be cleaned up (empty when all went), also after a
    // failure or when nothing was started. Ends a start still under way, which then reports
    // nothing more. failed() may also come after ready(), when the server ends by itself.
    void stop();

    // Where clients connect, and the folder; valid after ready().
    QString socket() const;
    QString folder() const { return folder_; }

    // The server program: configured (a name on PATH or a path), else mariadbd, else mysqld,
    // looked for on PATH and in the sbin folders. Empty when none is found.
    static QString findProgram(const QString &configured);

    // Stops the servers and removes the folders in parentFolder that consoles which have ended
    // left behind; one log line each.
    static void removeAbandoned(const QString &parentFolder);

signals:
    void ready();
    void failed(const QString &reason);
    void stopped(const QString &problem);

private:
    enum class Phase { Idle, Initialising, Starting, Ready, Stopping, Done };

    QStringList commonArguments() const;
    void initialise();
    void launch();
    void onOutput();
    void onFinished(int exitCode, QProcess::ExitStatus status);
    // Ends the run: kills what runs, removes the folder, then emits failed(reason).
    void fail(const QString &reason);
    // Removes the folder; what went wrong, or an empty string.
    QString removeFolder();
    QString serverError() const;

    QString program_;
    QString parentFolder_;
    QString folder_;
    Limits limits_;
    Phase phase_ = Phase::Idle;
    std::unique_ptr<QProcess> process_;
    QByteArray output_; // of the server program, capped
    QString failure_;   // set once a failure is under way
    bool stopAsked_ = false;
    QTimer deadline_;
};

} // namespace sc
