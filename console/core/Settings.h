#pragma once

#include <QString>
#include <QStringList>

namespace sc {

// The console's configuration: one INI file. Every key has the console's original value as
// its default where it had one.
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
        QString socket; // where the tools connect; empty: the tools' own defaults
        QString port;
    } tools;

    QString backupFolder; // empty: a backup fails with a clear message
    QString logFile;
    QString title = QStringLiteral("Server Management");
    bool showMaintenance = false;

    QString path;                          // the file the values came from; empty for none
    bool passwordReadableByOthers = false; // the file holds a password and others may read it

    // The password the console always used; the setting database/password overrides it.
    static QString defaultPassword();

    // The settings file to use, in this order: explicitPath (--config), $SERVER_CONSOLE_CONFIG,
    // $XDG_CONFIG_HOME/server-console/server-console.conf, /etc/server-console.conf. The first
    // of the last three that exists wins; an empty string when none exists.
    static QString locate(const QString &explicitPath);

    // Reads the file (an empty path gives the defaults). The file of an explicit path must
    // exist: error receives the reason otherwise, and it names the first value that is wrong.
    static Settings load(const QString &path, QString *error = nullptr);
};

} // namespace sc
