/*
 * Reads the console's settings from INI text. A table of every known key points each key at a
 * field of Settings and gives its kind: text, switch, bounded number or a value with its own
 * check. parseInto walks the values in the order of the file. It reports miscased groups, unknown
 * keys, doubly spelled settings and wrong values. A wrong value of console scope becomes an error;
 * one of operation scope is kept in problems under its key. After parsing, parse and load place
 * the journal, copy the local retention to offsite keys that were not set, and look the database
 * tools up on PATH.
 */
#include "core/Settings.h"

#include "core/CommandWords.h"
#include "core/IniText.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <variant>

namespace sc {

namespace {

// An empty variable counts as unset, so the fallback below the home folder is used.
QString xdgDir(const char *variable, const QString &fallbackBelowHome) {
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty())
        return value;
    return QDir::homePath() + QLatin1Char('/') + fallbackBelowHome;
}

// The configured program, else the first of the candidates found on PATH, else the first
// candidate's name (so that the error names what was looked for).
QString resolveTool(const QString &configured, const QStringList &candidates) {
    // A configured program is returned as written, without checking that it exists.
    if (!configured.isEmpty())
        return configured;
    for (const QString &name : candidates) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    // Every caller passes two candidates, so first() has something to return.
    return candidates.first();
}

// Where a key's value goes. The default of a key is the value its field starts with.
using TextField = QString &(*)(Settings &);
using SwitchField = bool &(*)(Settings &);
// min and max are inclusive; apply checks them on the 64-bit number before narrowing it to int.
struct NumberField {
    int &(*field)(Settings &);
    int min;
    int max;
};
// A value of its own form: stores it and returns what is wrong with it ("must be ...").
using CheckedField = QString (*)(Settings &, const QString &);

// Where a wrong value stops things: the console's start, or only the operations that use the
// key (their group's problems, see Settings::problemsIn), while the window and the rest of the
// schedule stay up.
enum class Scope { Console, Operation };

// Every key the console reads, one row each.
struct Key {
    const char *name; // "group/key"
    std::variant<TextField, SwitchField, NumberField, CheckedField> field;
    // Only the row that carries sameAs checks for the other spelling, so the conflict is reported
    // once, on that row.
    const char *sameAs = nullptr; // another spelling of this key: both may not be set
    // Rows that leave scope at Console make any wrong value an error of the whole file.
    Scope scope = Scope::Console;
};

constexpr int kMaxPort = 65535;
constexpr int kMaxCount = 999999;
// The upper bound of the timeouts, which are given in seconds.
constexpr int kDay = 86400; // seconds

// A value that must be one of a few names: stores the one named, else says which there are.
template <typename T>
QString readChoice(T &field, const QString &text,
                   std::initializer_list<std::pair<const char *, T>> choices) {
    // Matching is exact and case-sensitive, and the field is left alone on a miss. Every name is
    // then listed, for example "must be none, gzip or zstd". Each table passes at least two
    // choices, which the "or" needs.
    QStringList names;
    for (const auto &[name, value] : choices) {
        if (text == QLatin1StringView(name)) {
            field = value;
            return {};
        }
        names.append(QString::fromLatin1(name));
    }
    const QString last = names.takeLast();
    return QStringLiteral("must be %1 or %2").arg(names.join(QStringLiteral(", ")), last);
}

QString readCompression(Settings &s, const QString &text) {
    return readChoice(s.backup.compress, text,
                      {{"none", Settings::Compression::None},
                       {"gzip", Settings::Compression::Gzip},
                       {"zstd", Settings::Compression::Zstd}});
}

QString readConsistency(Settings &s, const QString &text) {
    return readChoice(s.backup.consistency, text,
                      {{"auto", Settings::Backup::Consistency::Auto},
                       {"snapshot", Settings::Backup::Consistency::Snapshot},
                       {"lock", Settings::Backup::Consistency::Lock}});
}

QString readFileMode(Settings &s, const QString &text) {
    // The leading 0 is optional: "600" and "0600" both parse as octal 600.
    static const QRegularExpression octal(QStringLiteral("^0?[0-7]{3}$"));
    if (!octal.match(text).hasMatch())
        return QStringLiteral("must be an octal file mode such as 0600");
    const int mode = text.toInt(nullptr, 8);
    // 0640 passes and 0400 fails, since the owner's write bit is missing.
    if ((mode & 0600) != 0600)
        return QStringLiteral("must let the owner read and write (0600)");
    s.backup.fileMode = mode;
    return {};
}

QString readDrillMode(Settings &s, const QString &text) {
    return readChoice(s.drill.mode, text,
                      {{"auto", Settings::Drill::Mode::Auto},
                       {"on", Settings::Drill::Mode::On},
                       {"off", Settings::Drill::Mode::Off}});
}

QString readPitrArchive(Settings &s, const QString &text) {
    return readChoice(s.pitr.archive, text,
                      {{"auto", Settings::Pitr::Archive::Auto},
                       {"on", Settings::Pitr::Archive::On},
                       {"off", Settings::Pitr::Archive::Off}});
}

QString readWorkFolder(Settings &s, const QString &text) {
    // An empty value is not absolute, so unlike the webhook, this key cannot be cleared.
    if (!QDir::isAbsolutePath(text))
        return QStringLiteral("must be an absolute folder path");
    s.drill.workFolder = text;
    return {};
}

// "Sunday 03:30" or "Sun 03:30:00": an English day name, full or its first three letters.
QString readWeeklyTime(Settings &s, const QString &text) {
    // A word of letters, one or more spaces, then one token for the time. Day names are compared
    // in English whatever the system locale, ignoring case, and the loop stops at the first day
    // found.
    static const QRegularExpression form(QStringLiteral("^([A-Za-z]+) +(\\S+)$"));
    const QRegularExpressionMatch m = form.match(text);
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
        // The form with seconds is tried first, then the one without.
        time = QTime::fromString(m.captured(2), QStringLiteral("HH:mm:ss"));
        if (!time.isValid())
            time = QTime::fromString(m.captured(2), QStringLiteral("HH:mm"));
    }
    if (!day || !time.isValid())
        return QStringLiteral("must be a day and a time such as \"Sunday 03:30\"");
    // Both the day and the time must be valid; otherwise verifyAt keeps its previous value.
    s.verifyAt = {day, time};
    return {};
}

QString readNotifyCommand(Settings &s, const QString &text) {
    QString problem;
    const std::optional<QStringList> words = splitCommandWords(text, &problem);
    if (!words)
        return problem;
    s.notify.command = *words;
    return {};
}

QString readWebhook(Settings &s, const QString &text) {
    // Empty text passes and stores an empty address; anything else needs a host and the http or
    // https scheme.
    const QUrl url(text, QUrl::StrictMode);
    if (!text.isEmpty() &&
        (!url.isValid() || url.host().isEmpty() ||
         (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))))
        return QStringLiteral("must be an http:// or https:// address");
    s.notify.webhook = url;
    return {};
}

QString readNotifyWhen(Settings &s, const QString &text) {
    return readChoice(s.notify.on, text,
                      {{"failure", Settings::Notify::When::Failure},
                       {"always", Settings::Notify::When::Always},
                       {"never", Settings::Notify::When::Never}});
}

QString readMetricsTextfile(Settings &s, const QString &text) {
    // Empty text is allowed and clears the path.
    if (!text.isEmpty() && !QDir::isAbsolutePath(text))
        return QStringLiteral("must be an absolute file path");
    s.metricsTextfile = text;
    return {};
}

// "NAME:PATH": rclone reads anything else as a local path or an option.
QString readOffsiteRemote(Settings &s, const QString &text) {
    // For example "backup:hospital/db" passes, while "/srv/backups" has no colon and "-x:y" starts
    // with a character a name may not start with.
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_. -]*:.*$"));
    if (!text.isEmpty() && !form.match(text).hasMatch())
        return QStringLiteral("must be an rclone remote and a path, NAME:PATH");
    s.offsite.remote = text;
    return {};
}

QString readOffsiteEncrypt(Settings &s, const QString &text) {
    return readChoice(
        s.offsite.encrypt, text,
        {{"age", Settings::Offsite::Encrypt::Age}, {"none", Settings::Offsite::Encrypt::None}});
}

QString readAbsoluteFile(QString &field, const QString &text) {
    // Empty text is not absolute and is refused, as is a path ending in a slash, which names a
    // folder.
    if (!QDir::isAbsolutePath(text) || text.endsWith(QLatin1Char('/')))
        return QStringLiteral("must be an absolute file path");
    field = text;
    return {};
}

QString readJournalFile(Settings &s, const QString &text) {
    // Unlike the other paths, a relative journal path is accepted; only an empty path or one
    // ending in a slash is refused.
    if (text.isEmpty() || text.endsWith(QLatin1Char('/')))
        return QStringLiteral("must name a file");
    s.journalFile = text;
    return {};
}

// The unary plus turns each capture-less lambda into a plain function pointer, which is what the
// variant holds. The groups in this table are the only ones parseInto treats as the console's. The
// order of the rows is the order in which an unknown key's message lists a group's known keys.
const Key kKeys[] = {
    {"database/host", +[](Settings &s) -> QString & { return s.database.host; }},
    {"database/port",
     NumberField{+[](Settings &s) -> int & { return s.database.port; }, 1, kMaxPort}},
    {"database/socket", +[](Settings &s) -> QString & { return s.database.socket; }},
    {"database/name", +[](Settings &s) -> QString & { return s.database.name; }},
    {"database/user", +[](Settings &s) -> QString & { return s.database.user; }},
    {"database/password", +[](Settings &s) -> QString & { return s.database.password; }},
    {"database/connect_timeout",
     NumberField{+[](Settings &s) -> int & { return s.database.connectTimeout; }, 1, kDay}},
    {"database/read_timeout",
     NumberField{+[](Settings &s) -> int & { return s.database.readTimeout; }, 1, kDay}},
    {"tools/dump", +[](Settings &s) -> QString & { return s.tools.dump; }},
    {"tools/check", +[](Settings &s) -> QString & { return s.tools.check; }},
    {"tools/client", +[](Settings &s) -> QString & { return s.tools.client; }},
    {"tools/binlog", +[](Settings &s) -> QString & { return s.tools.binlog; }},
    {"tools/socket", +[](Settings &s) -> QString & { return s.tools.socket; }},
    {"tools/port", NumberField{+[](Settings &s) -> int & { return s.tools.port; }, 1, kMaxPort}},
    {"backup/folder", +[](Settings &s) -> QString & { return s.backupFolder; }},
    {"log/file", +[](Settings &s) -> QString & { return s.logFile; }},
    {"ui/title", +[](Settings &s) -> QString & { return s.title; }},
    {"ui/show_maintenance", +[](Settings &s) -> bool & { return s.showMaintenance; }},
    {"ui/show-maintenance", +[](Settings &s) -> bool & { return s.showMaintenance; },
     "ui/show_maintenance"},
    {"backup/compress", readCompression, nullptr, Scope::Operation},
    {"backup/file_mode", readFileMode, nullptr, Scope::Operation},
    {"backup/consistency", readConsistency, nullptr, Scope::Operation},
    {"retention/enabled", +[](Settings &s) -> bool & { return s.retention.enabled; }, nullptr,
     Scope::Operation},
    {"retention/keep_daily",
     NumberField{+[](Settings &s) -> int & { return s.retention.keepDaily; }, 0, kMaxCount},
     nullptr, Scope::Operation},
    {"retention/keep_weekly",
     NumberField{+[](Settings &s) -> int & { return s.retention.keepWeekly; }, 0, kMaxCount},
     nullptr, Scope::Operation},
    {"retention/keep_monthly",
     NumberField{+[](Settings &s) -> int & { return s.retention.keepMonthly; }, 0, kMaxCount},
     nullptr, Scope::Operation},
    {"retention/min_verified",
     NumberField{+[](Settings &s) -> int & { return s.retention.minVerified; }, 0, kMaxCount},
     nullptr, Scope::Operation},
    {"undo/required", +[](Settings &s) -> bool & { return s.undo.required; }, nullptr,
     Scope::Operation},
    {"undo/keep_days",
     NumberField{+[](Settings &s) -> int & { return s.undo.keepDays; }, 1, kMaxCount}, nullptr,
     Scope::Operation},
    {"schedule/verify", readWeeklyTime, nullptr, Scope::Operation},
    {"verify/drill", readDrillMode, nullptr, Scope::Operation},
    {"verify/server", +[](Settings &s) -> QString & { return s.drill.server; }, nullptr,
     Scope::Operation},
    {"verify/workdir", readWorkFolder, nullptr, Scope::Operation},
    {"notify/command", readNotifyCommand, nullptr, Scope::Operation},
    {"notify/webhook", readWebhook, nullptr, Scope::Operation},
    {"notify/on", readNotifyWhen, nullptr, Scope::Operation},
    {"notify/heartbeat", +[](Settings &s) -> bool & { return s.notify.heartbeat; }, nullptr,
     Scope::Operation},
    {"metrics/textfile", readMetricsTextfile, nullptr, Scope::Operation},
    {"state/journal", readJournalFile},
    {"schedule/catch_up_backup", +[](Settings &s) -> bool & { return s.catchUp.backup; }},
    {"schedule/catch_up_repair", +[](Settings &s) -> bool & { return s.catchUp.repair; }},
    {"pitr/archive", readPitrArchive, nullptr, Scope::Operation},
    {"pitr/lag_warning_seconds",
     NumberField{+[](Settings &s) -> int & { return s.pitr.lagWarningSeconds; }, 1, kMaxCount},
     nullptr, Scope::Operation},
    {"pitr/lag_critical_seconds",
     NumberField{+[](Settings &s) -> int & { return s.pitr.lagCriticalSeconds; }, 1, kMaxCount},
     nullptr, Scope::Operation},
    {"alert/backup_warning_hours",
     NumberField{+[](Settings &s) -> int & { return s.alert.backupWarningHours; }, 1, kMaxCount},
     nullptr, Scope::Operation},
    {"tools/rclone", +[](Settings &s) -> QString & { return s.tools.rclone; }},
    {"tools/age", +[](Settings &s) -> QString & { return s.tools.age; }},
    {"offsite/remote", readOffsiteRemote, nullptr, Scope::Operation},
    {"offsite/rclone_config",
     +[](Settings &s,
         const QString &text) { return readAbsoluteFile(s.offsite.rcloneConfig, text); },
     nullptr, Scope::Operation},
    {"offsite/encrypt", readOffsiteEncrypt, nullptr, Scope::Operation},
    {"offsite/recipients",
     +[](Settings &s, const QString &text) { return readAbsoluteFile(s.offsite.recipients, text); },
     nullptr, Scope::Operation},
    {"offsite/timeout",
     NumberField{+[](Settings &s) -> int & { return s.offsite.timeoutSeconds; }, 1, kDay}, nullptr,
     Scope::Operation},
    {"offsite/archive_delay",
     NumberField{+[](Settings &s) -> int & { return s.offsite.archiveDelaySeconds; }, 1, kDay},
     nullptr, Scope::Operation},
    {"offsite/keep_daily",
     NumberField{+[](Settings &s) -> int & { return s.offsite.retention.keepDaily; }, 0, kMaxCount},
     nullptr, Scope::Operation},
    {"offsite/keep_weekly",
     NumberField{+[](Settings &s) -> int & { return s.offsite.retention.keepWeekly; }, 0,
                 kMaxCount},
     nullptr, Scope::Operation},
    {"offsite/keep_monthly",
     NumberField{+[](Settings &s) -> int & { return s.offsite.retention.keepMonthly; }, 0,
                 kMaxCount},
     nullptr, Scope::Operation},
    {"alert/offsite_warning_hours",
     NumberField{+[](Settings &s) -> int & { return s.alert.offsiteWarningHours; }, 1, kMaxCount},
     nullptr, Scope::Operation},
    {"alert/offsite_critical_hours",
     NumberField{+[](Settings &s) -> int & { return s.alert.offsiteCriticalHours; }, 1, kMaxCount},
     nullptr, Scope::Operation},
    {"alert/backup_critical_hours",
     NumberField{+[](Settings &s) -> int & { return s.alert.backupCriticalHours; }, 1, kMaxCount},
     nullptr, Scope::Operation},
};

// A name without a slash gives indexOf -1, and left(-1) returns the whole name as its group.
QString groupOf(const QString &name) { return name.left(name.indexOf(QLatin1Char('/'))); }
QString groupOf(const char *name) { return groupOf(QString::fromLatin1(name)); }

std::optional<bool> parseSwitch(const QString &text) {
    // Compared ignoring case, so "Yes" and "OFF" are switches too.
    static const QStringList on = {"true", "yes", "on", "1"};
    static const QStringList off = {"false", "no", "off", "0"};
    if (on.contains(text, Qt::CaseInsensitive))
        return true;
    if (off.contains(text, Qt::CaseInsensitive))
        return false;
    return std::nullopt;
}

// Stores the value in its field; the problem when it is not of the key's kind.
QString apply(Settings &s, const Key &key, const QString &value) {
    // Builds messages such as "ui/show_maintenance='maybe' is not a switch (...)".
    const auto notA = [&](const QString &what) {
        return QStringLiteral("%1='%2' is not %3").arg(QLatin1StringView(key.name), value, what);
    };
    // A text field takes the value verbatim, an empty one included.
    if (const auto *text = std::get_if<TextField>(&key.field)) {
        (*text)(s) = value;
    } else if (const auto *flag = std::get_if<SwitchField>(&key.field)) {
        const std::optional<bool> on = parseSwitch(value);
        if (!on)
            return notA(QStringLiteral("a switch (true/false, yes/no, on/off, 1/0)"));
        (*flag)(s) = *on;
    } else if (const auto *checked = std::get_if<CheckedField>(&key.field)) {
        // A checked field stores the value itself; its reason follows the key and value, as in
        // "backup/compress='xz' must be none, gzip or zstd".
        if (const QString wrong = (*checked)(s, value); !wrong.isEmpty())
            return QStringLiteral("%1='%2' %3").arg(QLatin1StringView(key.name), value, wrong);
    } else {
        const auto &number = std::get<NumberField>(key.field);
        bool ok = false;
        // The value is parsed as a 64-bit number, so "70000000000" fails the range check instead
        // of wrapping in the narrowing below. A port of "70000" gives "database/port='70000' is
        // not within 1-65535".
        const qlonglong n = value.toLongLong(&ok, 10);
        if (!ok)
            return notA(QStringLiteral("a whole number"));
        if (n < number.min || n > number.max)
            return notA(QStringLiteral("within %1-%2").arg(number.min).arg(number.max));
        number.field(s) = static_cast<int>(n);
    }
    return {};
}

// A problem of the critical key when it is not above the warning key (unless either is wrong).
void orderThresholds(Settings &s, const QString &file, const char *warningKey, int warning,
                     const char *criticalKey, int critical) {
    const QString criticalName = QLatin1String(criticalKey);
    // The final values are compared, defaults included, even when neither key was in the file. A
    // key that already has a problem is not judged again.
    if (warning < critical || s.problems.contains(criticalName) ||
        s.problems.contains(QLatin1String(warningKey)))
        return;
    // A warning of 24 with a critical of 24 gives "file: alert/backup_critical_hours='24' must be
    // more than alert/backup_warning_hours (24)".
    s.problems.insert(criticalName, QStringLiteral("%1: %2='%3' must be more than %4 (%5)")
                                        .arg(file, criticalName)
                                        .arg(critical)
                                        .arg(QLatin1String(warningKey))
                                        .arg(warning));
}

// Reads the text into s; the keys that were set go to keysSet.
QStringList parseInto(Settings &s, const QByteArray &text, const QString &file,
                      QStringList *keysSet) {
    QStringList errors;
    const auto values = parseIniText(text, file, &errors);
    // When the text itself cannot be read, only its errors are returned and nothing is applied.
    if (!values)
        return errors;
    QStringList knownGroups;
    for (const Key &key : kKeys)
        knownGroups.append(groupOf(key.name));
    // In the order of the file, so that the messages are too.
    QList<QMap<QString, IniValue>::const_iterator> inFileOrder;
    // The map iterates in key order, so its iterators are sorted by line to report problems in the
    // order of the file.
    for (auto it = values->cbegin(); it != values->cend(); ++it)
        inFileOrder.append(it);
    std::sort(inFileOrder.begin(), inFileOrder.end(),
              [](const auto &a, const auto &b) { return a->line < b->line; });
    QStringList miscased; // groups already said to differ in case only
    for (const auto &it : inFileOrder) {
        const auto fail = [&](const QString &problem) {
            errors.append(QStringLiteral("%1:%2: %3").arg(file).arg(it->line).arg(problem));
        };
        const QString group = groupOf(it.key());
        // A group that is not the console's is skipped silently, unless it equals one of its
        // groups when case is ignored. That spelling is then reported once, however many keys it
        // holds.
        if (!knownGroups.contains(group)) {
            // [Database] would leave the console on its defaults (and the built-in password)
            // without a word.
            if (const qsizetype known = knownGroups.indexOf(QRegularExpression(
                    QRegularExpression::escape(group), QRegularExpression::CaseInsensitiveOption));
                known >= 0 && !miscased.contains(group)) {
                miscased.append(group);
                fail(QStringLiteral("[%1] is not a group of the console: group names are "
                                    "case-sensitive, write [%2]")
                         .arg(group, knownGroups[known]));
            }
            continue; // another program's section
        }
        const Key *key = std::find_if(std::begin(kKeys), std::end(kKeys), [&](const Key &k) {
            return QLatin1StringView(k.name) == it.key();
        });
        if (key == std::end(kKeys)) {
            // Lists the group's keys without the group, for example "unknown key 'hots' in
            // [database] (known: host, port, socket, ...)".
            QStringList known;
            for (const Key &k : kKeys)
                if (groupOf(k.name) == group)
                    known.append(QString::fromLatin1(k.name).mid(group.size() + 1));
            fail(QStringLiteral("unknown key '%1' in [%2] (known: %3)")
                     .arg(it.key().mid(group.size() + 1), group, known.join(QStringLiteral(", "))));
            continue;
        }
        // When both spellings are present, this one is neither applied nor recorded as set, while
        // the other spelling's row still applies its value.
        if (key->sameAs && values->contains(QLatin1StringView(key->sameAs))) {
            fail(QStringLiteral("'%1' and '%2' are the same setting: set only one")
                     .arg(QLatin1StringView(key->name), QLatin1StringView(key->sameAs)));
            continue;
        }
        if (const QString problem = apply(s, *key, it->text); !problem.isEmpty()) {
            // problems is a map by key, so a later wrong value of the same key replaces the
            // earlier message.
            if (key->scope == Scope::Operation)
                s.problems.insert(it.key(),
                                  QStringLiteral("%1:%2: %3").arg(file).arg(it->line).arg(problem));
            else
                fail(problem);
        }
        // A key counts as set even when its value was wrong. So a wrong offsite/keep_* is not
        // replaced by the local value, and a wrong state/journal still marks the journal as set.
        keysSet->append(it.key());
    }
    // The two thresholds of an alert only make sense in this order.
    orderThresholds(s, file, "alert/backup_warning_hours", s.alert.backupWarningHours,
                    "alert/backup_critical_hours", s.alert.backupCriticalHours);
    orderThresholds(s, file, "pitr/lag_warning_seconds", s.pitr.lagWarningSeconds,
                    "pitr/lag_critical_seconds", s.pitr.lagCriticalSeconds);
    orderThresholds(s, file, "alert/offsite_warning_hours", s.alert.offsiteWarningHours,
                    "alert/offsite_critical_hours", s.alert.offsiteCriticalHours);
    return errors;
}

} // namespace

// A key's group is the part before its first slash; messages come back in key order.
QStringList Settings::problemsIn(const QStringList &groups) const {
    QStringList found;
    for (auto it = problems.begin(); it != problems.end(); ++it)
        if (groups.contains(it.key().section(QLatin1Char('/'), 0, 0)))
            found.append(it.value());
    return found;
}

QString Settings::defaultPassword() { return QStringLiteral("zorantekivum530917"); }

// An exact comparison with the built-in value.
bool Settings::usesDefaultPassword() const { return database.password == defaultPassword(); }

// The explicit path wins, then SERVER_CONSOLE_CONFIG, then the first existing file under the XDG
// config folder or /etc. The first two are returned without checking that they exist, and an empty
// result means that no file was found.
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

namespace {

// Only these four tools are looked up; the socket, rclone and age tools keep what the file says.
void resolveTools(Settings &s) {
    s.tools.dump =
        resolveTool(s.tools.dump, {QStringLiteral("mariadb-dump"), QStringLiteral("mysqldump")});
    s.tools.check =
        resolveTool(s.tools.check, {QStringLiteral("mariadb-check"), QStringLiteral("mysqlcheck")});
    s.tools.client =
        resolveTool(s.tools.client, {QStringLiteral("mariadb"), QStringLiteral("mysql")});
    s.tools.binlog = resolveTool(s.tools.binlog,
                                 {QStringLiteral("mariadb-binlog"), QStringLiteral("mysqlbinlog")});
}

// The remote keeps what the folder keeps, unless offsite/keep_* say otherwise.
void inheritOffsiteRetention(Settings &s, const QStringList &keysSet) {
    Settings::Retention &remote = s.offsite.retention;
    const Settings::Retention &local = s.retention;
    // Only the keep counts have offsite keys; minVerified and enabled are always copied from the
    // local retention.
    const auto inherit = [&keysSet](const char *key, int &field, int value) {
        if (!keysSet.contains(QLatin1String(key)))
            field = value;
    };
    inherit("offsite/keep_daily", remote.keepDaily, local.keepDaily);
    inherit("offsite/keep_weekly", remote.keepWeekly, local.keepWeekly);
    inherit("offsite/keep_monthly", remote.keepMonthly, local.keepMonthly);
    remote.minVerified = local.minVerified;
    remote.enabled = local.enabled;
}

QString stateRoot() {
    return xdgDir("XDG_STATE_HOME", QStringLiteral(".local/state")) +
           QStringLiteral("/server-console");
}

Settings defaults() {
    Settings s;
    s.logFile = stateRoot() + QStringLiteral("/server-console.log");
    return s;
}

// The journal of the settings of file, unless the file named one.
void placeJournal(Settings &s, const QString &file, const QStringList &keysSet) {
    // Without state/journal the journal goes in a folder of its own for each settings file. An
    // empty file, as with no settings file or one that could not be read, gives the default
    // folder.
    s.journalSet = keysSet.contains(QLatin1String("state/journal"));
    if (!s.journalSet)
        s.journalFile = Settings::stateFolderFor(file) + QStringLiteral("/journal.jsonl");
}

} // namespace

QString Settings::stateFolderFor(const QString &path) {
    if (path.isEmpty())
        return stateRoot() + QStringLiteral("/default");
    // The absolute path is hashed, so two files with the same name in different folders get
    // different folders.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // completeBaseName drops only the last suffix: "/etc/my conf.ini" becomes "my_conf" below.
    QString name = QFileInfo(absolute).completeBaseName();
    // Readable, and a plain name whatever the settings file is called.
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
    name.replace(unsafe, QStringLiteral("_"));
    // ".conf" leaves an empty name and becomes "settings", and ".hidden.conf" becomes
    // "settings.hidden", so the folder is never hidden.
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name.prepend(QLatin1String("settings"));
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(absolute), QCryptographicHash::Sha256).toHex();
    // The name, a dash and the first eight hex digits of the SHA-256 of the path.
    return QStringLiteral("%1/%2-%3").arg(stateRoot(), name, QString::fromLatin1(hash.left(8)));
}

QString Settings::sharedJournalFile() { return stateRoot() + QStringLiteral("/journal.jsonl"); }

Settings Settings::parse(const QByteArray &text, const QString &file, QString *error) {
    Settings s = defaults();
    QStringList keysSet;
    *error = parseInto(s, text, file, &keysSet).join(QLatin1Char('\n'));
    // parse sets no path, so the journal is placed by the file argument.
    placeJournal(s, file, keysSet);
    inheritOffsiteRetention(s, keysSet);
    resolveTools(s);
    return s;
}

Settings Settings::load(const QString &path, QString *error) {
    Settings s = defaults();
    QString problem;
    QStringList keysSet;
    // An empty path gives the defaults without any problem.
    if (!path.isEmpty()) {
        const QFileInfo info(path);
        QFile file(path);
        if (!info.exists())
            problem =
                QStringLiteral("cannot read the settings file %1: there is no such file").arg(path);
        else if (info.isDir())
            problem = QStringLiteral("cannot read the settings file %1: it is a folder").arg(path);
        else if (!info.isFile())
            problem = QStringLiteral("cannot read the settings file %1: it is not a regular file")
                          .arg(path);
        else if (!file.open(QIODevice::ReadOnly))
            problem = QStringLiteral("cannot read the settings file %1: %2")
                          .arg(path, file.errorString());
        else {
            // The path is recorded only for a file that could be opened, so a failed read falls
            // back to the default journal folder.
            s.path = info.absoluteFilePath();
            problem = parseInto(s, file.readAll(), path, &keysSet).join(QLatin1Char('\n'));
            // Flagged only when this file sets the password and its group or others may read it.
            s.passwordReadableByOthers =
                keysSet.contains(QLatin1String("database/password")) &&
                (info.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup));
        }
    }
    placeJournal(s, s.path, keysSet);
    inheritOffsiteRetention(s, keysSet);
    resolveTools(s);
    // Unlike parse, load lets error be null.
    if (error)
        *error = problem;
    return s;
}

} // namespace sc
