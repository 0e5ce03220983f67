#include "core/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace sc {

namespace {

QString xdgDir(const char *variable, const QString &fallbackBelowHome) {
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty())
        return value;
    return QDir::homePath() + QLatin1Char('/') + fallbackBelowHome;
}

// The configured program, else the first of the candidates found on PATH, else the first
// candidate's name (so that the error names what was looked for).
QString resolveTool(const QString &configured, const QStringList &candidates) {
    if (!configured.isEmpty())
        return configured;
    for (const QString &name : candidates) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    return candidates.first();
}

// A whole number of seconds from 1 to a day; a value that is not one is reported in error.
int secondsValue(const QSettings &ini, const char *key, int fallback, QString *error) {
    if (!ini.contains(QLatin1String(key)))
        return fallback;
    const QVariant value = ini.value(QLatin1String(key));
    // An unquoted comma makes a list of the value; it is reported as written.
    const QString text = value.typeId() == QMetaType::QStringList
                             ? value.toStringList().join(QLatin1Char(','))
                             : value.toString();
    bool ok = false;
    const int seconds = text.trimmed().toInt(&ok);
    if (ok && seconds >= 1 && seconds <= 86400)
        return seconds;
    if (error && error->isEmpty())
        *error = QStringLiteral("%1: %2: %3 is not a whole number of seconds from 1 to 86400")
                     .arg(ini.fileName(), QLatin1String(key),
                          text.isEmpty() ? QStringLiteral("an empty value")
                                         : QLatin1Char('"') + text + QLatin1Char('"'));
    return fallback;
}

} // namespace

QString Settings::defaultPassword() { return QStringLiteral("zorantekivum530917"); }

QString Settings::locate(const QString &explicitPath) {
    if (!explicitPath.isEmpty())
        return explicitPath;
    const QString fromEnv = qEnvironmentVariable("SERVER_CONSOLE_CONFIG");
    if (!fromEnv.isEmpty())
        return fromEnv;
    const QStringList candidates = {
        xdgDir("XDG_CONFIG_HOME", QStringLiteral(".config")) +
            QStringLiteral("/server-console/server-console.conf"),
        QStringLiteral("/etc/server-console.conf"),
    };
    for (const QString &candidate : candidates)
        if (QFileInfo::exists(candidate))
            return candidate;
    return {};
}

Settings Settings::load(const QString &path, QString *error) {
    Settings s;
    s.logFile = xdgDir("XDG_STATE_HOME", QStringLiteral(".local/state")) +
                QStringLiteral("/server-console/server-console.log");
    QString dump, check;
    if (!path.isEmpty()) {
        const QFileInfo info(path);
        if (!info.isFile() || !info.isReadable()) {
            if (error)
                *error = QStringLiteral("cannot read the settings file %1").arg(path);
        } else {
            QSettings ini(path, QSettings::IniFormat);
            s.path = info.absoluteFilePath();
            s.database.host = ini.value("database/host", s.database.host).toString();
            s.database.port = ini.value("database/port", s.database.port).toInt();
            s.database.socket = ini.value("database/socket").toString();
            s.database.name = ini.value("database/name", s.database.name).toString();
            s.database.user = ini.value("database/user", s.database.user).toString();
            s.database.password = ini.value("database/password", s.database.password).toString();
            s.database.connectTimeout =
                secondsValue(ini, "database/connect_timeout", s.database.connectTimeout, error);
            s.database.readTimeout =
                secondsValue(ini, "database/read_timeout", s.database.readTimeout, error);
            dump = ini.value("tools/dump").toString();
            check = ini.value("tools/check").toString();
            s.tools.socket = ini.value("tools/socket").toString();
            s.tools.port = ini.value("tools/port").toString();
            s.backupFolder = ini.value("backup/folder").toString();
            s.logFile = ini.value("log/file", s.logFile).toString();
            s.title = ini.value("ui/title", s.title).toString();
            // Both spellings of this key are in use; either one switches the buttons on.
            s.showMaintenance = ini.value("ui/show_maintenance", false).toBool() ||
                                ini.value("ui/show-maintenance", false).toBool();
            s.passwordReadableByOthers =
                ini.contains("database/password") &&
                (info.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup));
        }
    }
    s.tools.dump = resolveTool(dump, {QStringLiteral("mariadb-dump"), QStringLiteral("mysqldump")});
    s.tools.check =
        resolveTool(check, {QStringLiteral("mariadb-check"), QStringLiteral("mysqlcheck")});
    return s;
}

} // namespace sc
