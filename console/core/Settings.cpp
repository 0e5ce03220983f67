#include "core/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <functional>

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

// Each reader takes the raw text of a key that is present and returns an empty string when it
// took the value, else what is wrong with it.
using Reader = std::function<QString(const QString &)>;

Reader compression(Settings::Compression *out) {
    return [out](const QString &text) {
        static const QMap<QString, Settings::Compression> names = {
            {QStringLiteral("none"), Settings::Compression::None},
            {QStringLiteral("gzip"), Settings::Compression::Gzip},
            {QStringLiteral("zstd"), Settings::Compression::Zstd}};
        if (!names.contains(text))
            return QStringLiteral("must be none, gzip or zstd");
        *out = names.value(text);
        return QString();
    };
}

Reader fileMode(int *out) {
    return [out](const QString &text) {
        static const QRegularExpression octal(QStringLiteral("^0?[0-7]{3}$"));
        if (!octal.match(text).hasMatch())
            return QStringLiteral("must be an octal file mode such as 0600");
        const int mode = text.toInt(nullptr, 8);
        if ((mode & 0600) != 0600)
            return QStringLiteral("must let the owner read and write (0600)");
        *out = mode;
        return QString();
    };
}

Reader count(int *out) {
    return [out](const QString &text) {
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,6}$"));
        if (!digits.match(text).hasMatch())
            return QStringLiteral("must be a whole number from 0 to 999999");
        *out = text.toInt();
        return QString();
    };
}

Reader flag(bool *out) {
    return [out](const QString &text) {
        const QString t = text.toLower();
        if (t != QLatin1String("true") && t != QLatin1String("false"))
            return QStringLiteral("must be true or false");
        *out = t == QLatin1String("true");
        return QString();
    };
}

// "Sunday 03:30" or "Sun 03:30:00": an English day name, full or its first three letters.
Reader weeklyTime(Settings::WeeklyTime *out) {
    return [out](const QString &text) {
        static const QRegularExpression form(QStringLiteral("^([A-Za-z]+) +(\\S+)$"));
        const QRegularExpressionMatch m = form.match(text.trimmed());
        const QLocale english(QLocale::English);
        int day = 0;
        for (int d = Qt::Monday; m.hasMatch() && d <= Qt::Sunday && !day; ++d) {
            const QString name = m.captured(1).toLower();
            if (name == english.dayName(d).toLower() ||
                name == english.dayName(d, QLocale::ShortFormat).toLower())
                day = d;
        }
        QTime time;
        if (m.hasMatch()) {
            time = QTime::fromString(m.captured(2), QStringLiteral("HH:mm:ss"));
            if (!time.isValid())
                time = QTime::fromString(m.captured(2), QStringLiteral("HH:mm"));
        }
        if (!day || !time.isValid())
            return QStringLiteral("must be a day and a time such as \"Sunday 03:30\"");
        *out = {day, time};
        return QString();
    };
}

} // namespace

QStringList Settings::problemsIn(const QStringList &groups) const {
    QStringList found;
    for (auto it = problems.begin(); it != problems.end(); ++it)
        if (groups.contains(it.key().section(QLatin1Char('/'), 0, 0)))
            found.append(it.value());
    return found;
}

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
            dump = ini.value("tools/dump").toString();
            check = ini.value("tools/check").toString();
            s.tools.socket = ini.value("tools/socket").toString();
            s.tools.port = ini.value("tools/port").toString();
            s.backupFolder = ini.value("backup/folder").toString();
            const QList<std::pair<const char *, Reader>> checked = {
                {"backup/compress", compression(&s.backup.compress)},
                {"backup/file_mode", fileMode(&s.backup.fileMode)},
                {"retention/enabled", flag(&s.retention.enabled)},
                {"retention/keep_daily", count(&s.retention.keepDaily)},
                {"retention/keep_weekly", count(&s.retention.keepWeekly)},
                {"retention/keep_monthly", count(&s.retention.keepMonthly)},
                {"retention/min_verified", count(&s.retention.minVerified)},
                {"schedule/verify", weeklyTime(&s.verifyAt)},
            };
            for (const auto &[key, read] : checked) {
                if (!ini.contains(QLatin1String(key)))
                    continue;
                const QVariant value = ini.value(QLatin1String(key));
                // An unquoted comma makes a list of the value: the text as written.
                const QString text = value.typeId() == QMetaType::QStringList
                                         ? value.toStringList().join(QLatin1Char(','))
                                         : value.toString();
                const QString wrong = read(text);
                if (!wrong.isEmpty())
                    s.problems.insert(QLatin1String(key),
                                      QStringLiteral("%1 in %2: \"%3\" %4")
                                          .arg(QLatin1String(key), s.path, text, wrong));
            }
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
