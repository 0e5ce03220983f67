/*
 * Turns a manifest file's text into a Manifest, or into nothing with a reason, and accepts only
 * the shape the console writes. readManifest checks the size limit, the JSON and the format. It
 * then reads the required fields in order, and the optional sections through small readers that
 * fill the Manifest in place. The first field that fails stops it and is named through wrong. The
 * value helpers return nothing on any wrong type, so one bad entry rejects its whole field, and a
 * half-filled Manifest is never returned.
 */
#include "backup/folder/ManifestReader.h"

#include "backup/folder/BackupFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <cmath>

namespace sc {

namespace {

// Parses an ISO 8601 moment, with optional milliseconds, and keeps the offset written with it. A
// non-string hands an empty string to the parse, which is invalid, and the type test rejects it as
// well.
std::optional<QDateTime> moment(const QJsonValue &value) {
    const QDateTime parsed = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!value.isString() || !parsed.isValid())
        return std::nullopt;
    return parsed;
}

// A list of names: {"count": n, "names": [...]}, n the number of names.
std::optional<QStringList> names(const QJsonValue &value) {
    // toObject gives an empty object for other types, so the lookups can run before the type test.
    // For example, {"count": 2, "names": ["a"]} reads one name and then fails the count.
    const QJsonObject o = value.toObject();
    const QJsonValue list = o.value(QLatin1String("names"));
    if (!value.isObject() || !list.isArray())
        return std::nullopt;
    QStringList result;
    for (const QJsonValue &name : list.toArray()) {
        if (!name.isString())
            return std::nullopt;
        result.append(name.toString());
    }
    if (o.value(QLatin1String("count")) != QJsonValue(result.size()))
        return std::nullopt;
    return result;
}

// An object of one kind of value by name, with its "count"; nothing when any is wrong.
template <typename T>
std::optional<QMap<QString, T>> namedValues(const QJsonValue &value, const char *field,
                                            std::optional<T> (*read)(const QJsonValue &)) {
    // value must be {"count": n, field: {name: item}}, with n the number of keys and each item
    // accepted by read. For example, {"count": 1, "engines": {"t": "InnoDB"}} maps t to InnoDB,
    // while a count of 2 there gives nothing.
    const QJsonObject o = value.toObject();
    const QJsonValue values = o.value(QLatin1String(field));
    if (!value.isObject() || !values.isObject())
        return std::nullopt;
    QMap<QString, T> result;
    const QJsonObject items = values.toObject();
    for (auto it = items.begin(); it != items.end(); ++it) {
        const std::optional<T> item = read(it.value());
        if (!item)
            return std::nullopt;
        result.insert(it.key(), *item);
    }
    if (o.value(QLatin1String("count")) != QJsonValue(result.size()))
        return std::nullopt;
    return result;
}

std::optional<QString> text(const QJsonValue &value) {
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

// A whole number from 0 to 2^53 (beyond it a double no longer holds every whole number).
std::optional<qint64> count(const QJsonValue &value) {
    const double number = value.toDouble(-1);
    if (number < 0 || number > 9007199254740992.0 || std::floor(number) != number)
        return std::nullopt;
    return qint64(number);
}

// The "objects" field: what the database held; false when any part of it is wrong.
bool readObjects(const QJsonValue &value, Manifest &m) {
    const QJsonObject o = value.toObject();
    DatabaseObjects objects;
    // All parts are read before the single test, so a failure leaves m as it was. "tables" holds
    // the engine of each table by name, and "versioned_tables" holds both the history row counts
    // and whether the history was dumped.
    const auto engines = namedValues<QString>(o.value(QLatin1String("tables")), "engines", text);
    const auto views = names(o.value(QLatin1String("views")));
    const auto triggers = names(o.value(QLatin1String("triggers")));
    const auto routines = names(o.value(QLatin1String("routines")));
    const auto events = names(o.value(QLatin1String("events")));
    const auto sequences = names(o.value(QLatin1String("sequences")));
    const QJsonValue versioned = o.value(QLatin1String("versioned_tables"));
    const auto history = namedValues<qint64>(versioned, "history_rows", count);
    const QJsonValue dumped = versioned.toObject().value(QLatin1String("history_dumped"));
    if (!value.isObject() || !engines || !views || !triggers || !routines || !events ||
        !sequences || !history || !dumped.isBool())
        return false;
    m.objects =
        DatabaseObjects{*engines, *views, *triggers, *routines, *events, *sequences, *history};
    m.historyDumped = dumped.toBool();
    return true;
}

bool readConsistency(const QJsonValue &value, Manifest &m) {
    const QJsonObject o = value.toObject();
    // The form is stored before it is checked, but on a false return readManifest drops m, so the
    // value never leaves. Any locking table that is not a string rejects the field.
    m.consistency = o.value(QLatin1String("form")).toString();
    const QJsonValue locking = o.value(QLatin1String("locking_tables"));
    if (!value.isObject() ||
        !QStringList{QStringLiteral("snapshot"), QStringLiteral("lock")}.contains(m.consistency) ||
        !locking.isArray())
        return false;
    for (const QJsonValue &table : locking.toArray()) {
        if (!table.isString())
            return false;
        m.lockedBy.append(table.toString());
    }
    return true;
}

bool readBinaryLog(const QJsonValue &value, Manifest &m) {
    const QJsonObject o = value.toObject();
    const QJsonValue enabled = o.value(QLatin1String("enabled"));
    if (!value.isObject() || !enabled.isBool())
        return false;
    BinaryLogPosition log;
    log.enabled = enabled.toBool();
    const QJsonValue file = o.value(QLatin1String("file"));
    // A position is optional, but a given "file" must come whole: logging enabled, a non-empty
    // file, a count as position and a GTID string. {"enabled": false} is read with position -1,
    // while {"enabled": false, "file": "f"} is rejected.
    if (!file.isUndefined()) {
        const auto position = count(o.value(QLatin1String("position")));
        const QJsonValue gtid = o.value(QLatin1String("gtid"));
        if (!log.enabled || !file.isString() || file.toString().isEmpty() || !position ||
            !gtid.isString())
            return false;
        log.file = file.toString();
        log.position = *position;
        log.gtid = gtid.toString();
    }
    m.binaryLog = log;
    return true;
}

bool isSha256(const QString &text) {
    // The pattern is anchored, so the 64 digits must be the whole text, and uppercase digits do
    // not match.
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    return hex.match(text).hasMatch();
}

// The accounts of m from the manifest's "accounts"; false when it is not what
// the console writes there: the file kept with m's backup, its size and SHA-256, or a failure.
bool readAccounts(const QJsonValue &value, Manifest &m) {
    const QJsonObject o = value.toObject();
    const QJsonValue failure = o.value(QLatin1String("failure"));
    // The failure form must be a non-empty string and the object's only key, so {"failure": "x",
    // "file": "y"} is rejected.
    if (!failure.isUndefined()) {
        m.accountsFailure = failure.toString();
        return failure.isString() && !m.accountsFailure.isEmpty() && o.size() == 1;
    }
    // m.file is read before the optional sections, so the accounts file must be exactly the name
    // BackupFiles::accountsOf gives for this backup. A missing or wrong size becomes -1 and fails.
    m.accountsFile = o.value(QLatin1String("file")).toString();
    m.accountsSize = count(o.value(QLatin1String("size"))).value_or(-1);
    m.accountsSha256 = o.value(QLatin1String("sha256")).toString();
    return value.isObject() && m.accountsFile == BackupFiles::accountsOf(m.file) &&
           m.accountsSize >= 0 && isSha256(m.accountsSha256);
}

} // namespace

std::optional<Manifest> readManifest(const QByteArray &text, QString *error) {
    if (text.size() > kManifestLimitBytes) {
        *error = QStringLiteral("larger than the limit of %1 bytes for a manifest")
                     .arg(kManifestLimitBytes);
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    // fromJson gives a null document on a parse error, so the error code tells broken JSON from
    // valid JSON that is not an object, such as an array.
    if (!document.isObject()) {
        *error = parseError.error != QJsonParseError::NoError
                     ? QStringLiteral("not JSON: %1 at offset %2")
                           .arg(parseError.errorString())
                           .arg(parseError.offset)
                     : QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    const QJsonObject o = document.object();
    auto wrong = [error](const char *field) {
        *error = QStringLiteral("the field \"%1\" is missing or wrong").arg(QLatin1String(field));
        return std::nullopt;
    };
    // toInt(-1) turns a missing or non-integer format into -1, which never equals kFormat.
    if (o.value(QLatin1String("format")).toInt(-1) != Manifest::kFormat)
        return wrong("format");
    Manifest m;
    m.file = o.value(QLatin1String("file")).toString();
    // This name is later compared with a backup's own name and used to derive the accounts file
    // name, so it must be a bare name.
    if (m.file.isEmpty() || m.file.contains(QLatin1Char('/')))
        return wrong("file");
    const std::optional<qint64> size = count(o.value(QLatin1String("size")));
    if (!size)
        return wrong("size");
    m.size = *size;
    m.sha256 = o.value(QLatin1String("sha256")).toString();
    if (!isSha256(m.sha256))
        return wrong("sha256");
    const auto started = moment(o.value(QLatin1String("started")));
    if (!started)
        return wrong("started");
    const auto ended = moment(o.value(QLatin1String("ended")));
    if (!ended)
        return wrong("ended");
    m.started = *started;
    m.ended = *ended;
    m.compression = o.value(QLatin1String("compression")).toString();
    if (!QStringList{QStringLiteral("none"), QStringLiteral("gzip"), QStringLiteral("zstd")}
             .contains(m.compression))
        return wrong("compression");
    // These fields are not checked: a missing or wrongly typed tool, version, database or table
    // entry reads as an empty string.
    const QJsonObject tool = o.value(QLatin1String("tool")).toObject();
    m.tool = tool.value(QLatin1String("name")).toString();
    m.toolVersion = tool.value(QLatin1String("version")).toString();
    m.serverVersion = o.value(QLatin1String("server_version")).toString();
    m.database = o.value(QLatin1String("database")).toString();
    for (const QJsonValue &table : o.value(QLatin1String("tables")).toArray())
        m.tables.append(table.toString());
    // verified may be absent or an object, and its result, when present, must be a bool.
    // pitr_verified below, when present, must have a bool result.
    const QJsonValue verified = o.value(QLatin1String("verified"));
    if (!verified.isUndefined() && !verified.isObject())
        return wrong("verified");
    m.verified = verified.toObject();
    const QJsonValue result = m.verified.value(QLatin1String("result"));
    if (!result.isUndefined() && !result.isBool())
        return wrong("verified");
    const QJsonValue pitr = o.value(QLatin1String("pitr_verified"));
    if (!pitr.isUndefined() &&
        (!pitr.isObject() || !pitr.toObject().value(QLatin1String("result")).isBool()))
        return wrong("pitr_verified");
    m.pitrVerified = pitr.toObject();
    // Manifests written before the field existed have none: no drill was due for them.
    const QJsonValue due = o.value(QLatin1String("drill_due"));
    if (!due.isUndefined() && !due.isBool())
        return wrong("drill_due");
    m.drillDue = due.toBool();
    // Backups made before these fields existed have none of them.
    const struct {
        const char *field;
        bool (*read)(const QJsonValue &, Manifest &);
    } optional[] = {{"objects", readObjects},
                    {"consistency", readConsistency},
                    {"binary_log", readBinaryLog},
                    {"accounts", readAccounts}};
    for (const auto &[field, read] : optional) {
        const QJsonValue value = o.value(QLatin1String(field));
        if (!value.isUndefined() && !read(value, m))
            return wrong(field);
    }
    return m;
}

} // namespace sc
