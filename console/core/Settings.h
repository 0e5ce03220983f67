#pragma once

#include "core/Compression.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QUrl>

namespace sc {

// The console's configuration: one INI file. A key the file leaves out keeps the default
// given here.
struct Settings {
    struct Database {
        QString host = QStringLiteral("127.0.0.1");
        int port = 3306;
        QString socket; // when set, used instead of host and port
        QString name = QStringLiteral("hospital");
        QString user = QStringLiteral("root");
        QString password = defaultPassword();
        // Seconds to wait for the server: to connect, and for each read or write.
        int connectTimeout = 10;
        int readTimeout = 300;
    } database;

    struct Tools {
        QString dump;   // resolved program: setting, else mariadb-dump, else mysqldump
        QString check;  // resolved program: setting, else mariadb-check, else mysqlcheck
        QString client; // resolved program: setting, else mariadb, else mysql
        QString rclone = QStringLiteral("rclone"); // the off-site copies' transfer program
        QString age = QStringLiteral("age");       // and their encryption
        QString binlog; // resolved program: setting, else mariadb-binlog, else mysqlbinlog
        QString socket; // where the tools connect; empty: the tools' own defaults
        int port = 0;   // 0: not set
    } tools;

    QString backupFolder; // empty: a backup fails with a clear message

    using Compression = sc::Compression;
    struct Backup {
        Compression compress = Compression::None;
        int fileMode = 0600; // of backups and manifests, whatever the umask
        // How the dump reads the database consistently: one transaction's snapshot, which
        // holds no writer but is consistent only for InnoDB tables; locks on its tables for
        // the whole dump; auto: the snapshot when every table is InnoDB, else the locks.
        enum class Consistency { Auto, Snapshot, Lock };
        Consistency consistency = Consistency::Auto;
    } backup;

    // Which backups a prune keeps (see RetentionPolicy).
    struct Retention {
        bool enabled = true;
        int keepDaily = 14;
        int keepWeekly = 8;
        int keepMonthly = 12;
        int minVerified = 3;
    } retention;

    // The record of the rows each stock reset, clean-up and lab restore changes, for --run undo.
    struct Undo {
        bool required = true; // a run that cannot write its record changes nothing
        int keepDays = 30;    // prune removes older records
    } undo;

    // The restore drill after each backup: the backup loaded into a throwaway server.
    struct Drill {
        enum class Mode { Auto, On, Off }; // auto: run when a server program is found
        Mode mode = Mode::Auto;
        QString server;     // the server program; empty: mariadbd, else mysqld
        QString workFolder; // where its data folder goes; empty: the backup folder's parent
    } drill;

    // A second copy of the backups, their accounts files, manifests and the binary-log archive
    // on an rclone remote, encrypted here before it leaves (see backup/offsite/).
    struct Offsite {
        QString remote;       // "NAME:PATH" of an rclone remote; empty: no off-site copies
        QString rcloneConfig; // rclone's config file; empty: rclone's own
        enum class Encrypt { Age, None };
        Encrypt encrypt = Encrypt::Age;
        QString recipients;            // age public keys, one a line
        int timeoutSeconds = 3600;     // of each transfer and each check
        int archiveDelaySeconds = 300; // at most this long after an archive file closes
        Retention retention;           // offsite/keep_*: the local ones unless set
        bool enabled() const { return !remote.isEmpty(); }
    } offsite;

    // The weekly check of the backup folder.
    struct WeeklyTime {
        int dayOfWeek = Qt::Sunday;
        QTime time = QTime(3, 30);
    } verifyAt;
    QString logFile;

    // Who hears of the outcomes besides the log (see Monitoring).
    struct Notify {
        enum class When { Failure, Always, Never };
        QStringList command; // program and its arguments; empty: none
        QUrl webhook;        // empty: none
        When on = When::Failure;
        bool heartbeat = false; // one "all well" message a day, after the backup
    } notify;
    // The Prometheus text file rewritten after every outcome; empty: none.
    QString metricsTextfile;

    // The run journal (see Journal); the console's lock files go next to it. Not set in the
    // file: journal.jsonl in the settings file's own state folder (see stateFolderFor).
    QString journalFile;
    bool journalSet = false; // state/journal gave journalFile
    // Whether a missed scheduled run is run late at start-up or after a clock jump.
    struct CatchUp {
        bool backup = true;
        bool repair = false; // it locks tables during the working day
    } catchUp;
    // Point-in-time recovery: the server's binary log archived into <backup folder>/binlog/.
    struct Pitr {
        enum class Archive { Auto, On, Off }; // auto: on when the server writes a binary log
        Archive archive = Archive::Auto;
        // Seconds the archive may trail the server's last commit before the health check
        // warns, and turns critical.
        int lagWarningSeconds = 300;
        int lagCriticalSeconds = 3600;
    } pitr;
    // Ages of the newest good backup at which the health check warns and turns critical.
    struct Alert {
        int backupWarningHours = 26;
        int backupCriticalHours = 50;
        // Ages of the newest verified off-site copy.
        int offsiteWarningHours = 30;
        int offsiteCriticalHours = 54;
    } alert;
    QString title = QStringLiteral("Server Management");
    bool showMaintenance = false;

    QString path;                          // the file the values came from; empty for none
    bool passwordReadableByOthers = false; // the file holds a password and others may read it

    // Values of the file that are wrong, by key, each a message naming key and value; such a
    // key keeps its default above only so that the struct stays whole: an operation that
    // uses it refuses to start (see problemsIn).
    QMap<QString, QString> problems;

    // The problems of the keys in these groups ("backup", "retention", ...), one per line.
    QStringList problemsIn(const QStringList &groups) const;

    // The built-in default password, used until the setting database/password gives the
    // account's own.
    static QString defaultPassword();
    // Whether the database password is the built-in one (database/password not set, or set to
    // it): the log at the start and --run status warn of it.
    bool usesDefaultPassword() const;

    // Where the journal and the locks of the settings file at path go when state/journal does
    // not say: $XDG_STATE_HOME/server-console/<name>-<hash>, <name> the file's name without
    // its last suffix, <hash> the first 8 hex digits of the SHA-256 of its absolute path;
    // .../server-console/default without a file.
    static QString stateFolderFor(const QString &path);
    // The journal every settings file shared before each had a state folder of its own.
    static QString sharedJournalFile();

    // The settings file to use, in this order: explicitPath (--config), $SERVER_CONSOLE_CONFIG,
    // $XDG_CONFIG_HOME/server-console/server-console.conf, /etc/server-console.conf. The first
    // of the last three that exists wins; an empty string when none exists.
    static QString locate(const QString &explicitPath);

    // Reads the file (an empty path gives the defaults). The file must exist and hold only
    // valid settings (see parse): error receives every problem otherwise, and the settings are
    // not to be used.
    static Settings load(const QString &path, QString *error = nullptr);

    // The settings of an INI text (see parseIniText), file naming it in messages. A key of a
    // group the console knows must be one of its keys, and its value of the key's kind: a
    // whole number within the key's range, a switch (true/false, yes/no, on/off, 1/0), or
    // text. Error receives each problem, one per line, naming the file, line, key and value.
    static Settings parse(const QByteArray &text, const QString &file, QString *error);
};

} // namespace sc
