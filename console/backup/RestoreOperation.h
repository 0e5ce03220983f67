#pragma once

#include "backup/RestoreAccount.h"
#include "backup/RestoreLoad.h"
#include "core/TimeSource.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace sc {

struct Settings;

// The restore of a backup into a database of the configured server. Before anything is loaded
// it refuses: a file without a manifest the console wrote (unless forced), a backup of another
// database than database/name, a database name that is not a plain one, the live database
// unless both replace and iKnow are given, and any other database that holds tables unless
// replace is given; then it compares the file with its manifest (size and SHA-256). The load
// itself is RestoreLoad's, through a temporary account that may change only the target
// database (RestoreAccount), dropped after the load however it ended. The triggers, views,
// routines and events the load made get the definers the dump gave them after a load that
// succeeded, with the console's account; a restore that cannot give them fails, the loaded
// data kept. The log names what was restored where, or why not.
//
// With accounts, the backup's accounts file (its accounts, roles and grants) is loaded too,
// after the database, with the console's own account (making accounts and giving grants needs
// its privileges; the temporary account has none outside its database): only from a backup
// whose manifest lists the file, checked against its size and SHA-256 before anything is
// loaded, and refused unless every statement of it is one on accounts, roles or grants
// (DumpScan::forAccounts). Its grants name the database the backup was made of.
class RestoreOperation : public QObject {
    Q_OBJECT
public:
    struct Request {
        QString file;
        QString into; // empty: "<database/name>_restore_<stamp of the restore>", a new database
        bool replace = false;
        bool iKnow = false;
        bool force = false;
        bool accounts = false;
        // A restore to a moment (PointInTimeRestore): file empty, the backup picked, the
        // archive replayed up to the first transaction at or after at, or up to the
        // transaction atGtid, that one left out.
        std::optional<QDateTime> at;
        QString atGtid;
        bool pointInTime() const { return at || !atGtid.isEmpty(); }
    };
    // The tables of a database on the configured server (none when it does not exist);
    // nothing, with the reason in error, when the server cannot be asked.
    using TableLister =
        std::function<std::optional<QStringList>(const QString &database, QString *error)>;

    RestoreOperation(const Settings &settings, TimeSource now, TableLister tables,
                     QObject *parent = nullptr);

    // finished() follows once, possibly before run() returns.
    void run(const Request &request);
    // Kills the client tool of a load under way; finished(false) follows.
    void stop();

    // The last run: the backup file, the database it was for (empty when the run did not get
    // as far as choosing it), when it started and why it failed (empty after a success).
    const QString &file() const { return file_; }
    const QString &database() const { return database_; }
    const QDateTime &started() const { return started_; }
    const QString &failure() const { return reason_; }

signals:
    // Bytes of the file loaded so far, of total; at most once a second.
    void progress(qint64 read, qint64 total);
    void finished(bool ok);

private:
    // Why the request is refused before any check of the file's content; empty when it is not.
    QString refusal(const Request &request);
    void load();
    void loaded(bool ok, const QString &reason);
    void dropAccount(bool ok, const QString &reason);
    // After the database: the accounts file when the request wants it, then the end.
    void loadAccounts(bool ok, const QString &reason);
    void conclude(bool ok, const QString &reason);

    const Settings &settings_;
    const TimeSource now_;
    TableLister tables_;
    RestoreAccount account_;
    RestoreLoad load_;
    RestoreLoad accountsLoad_;
    QString accountsFile_; // to load after the database; empty: none
    bool loading_ = false;
    QString file_;
    QString database_;
    QDateTime started_;
    QString reason_;
};

} // namespace sc
