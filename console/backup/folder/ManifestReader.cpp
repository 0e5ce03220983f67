#include "backup/folder/ManifestReader.h"

#include "backup/folder/BackupFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <cmath>

namespace sc {

namespace {

std::optional<QDateTime> moment(const QJsonValue &value) {
    const QDateTime parsed = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!value.isString() || !parsed.isValid())
        return std::nullopt;
    return parsed;
}

// A size in bytes; -1 when value is not one.
qint64 byteCount(const QJsonValue &value) {
    const double size = value.toDouble(-1);
    // Beyond 2^53 a double no longer holds every whole number.
    if (size < 0 || size > 9007199254740992.0 || std::floor(size) != size)
        return -1;
    return qint64(size);
}

bool isSha256(const QString &text) {
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    return hex.match(text).hasMatch();
}

// The accounts of m from the manifest's "accounts" (absent: none); false when it is not what
// the console writes there: the file kept with m's backup, its size and SHA-256, or a failure.
bool readAccounts(const QJsonValue &value, Manifest &m) {
    if (value.isUndefined())
        return true;
    const QJsonObject o = value.toObject();
    const QJsonValue failure = o.value(QLatin1String("failure"));
    if (!failure.isUndefined()) {
        m.accountsFailure = failure.toString();
        return failure.isString() && !m.accountsFailure.isEmpty() && o.size() == 1;
    }
    m.accountsFile = o.value(QLatin1String("file")).toString();
    m.accountsSize = byteCount(o.value(QLatin1String("size")));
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
    if (o.value(QLatin1String("format")).toInt(-1) != Manifest::kFormat)
        return wrong("format");
    Manifest m;
    m.file = o.value(QLatin1String("file")).toString();
    if (m.file.isEmpty() || m.file.contains(QLatin1Char('/')))
        return wrong("file");
    m.size = byteCount(o.value(QLatin1String("size")));
    if (m.size < 0)
        return wrong("size");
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
    const QJsonObject tool = o.value(QLatin1String("tool")).toObject();
    m.tool = tool.value(QLatin1String("name")).toString();
    m.toolVersion = tool.value(QLatin1String("version")).toString();
    m.serverVersion = o.value(QLatin1String("server_version")).toString();
    m.database = o.value(QLatin1String("database")).toString();
    for (const QJsonValue &table : o.value(QLatin1String("tables")).toArray())
        m.tables.append(table.toString());
    const QJsonValue verified = o.value(QLatin1String("verified"));
    if (!verified.isUndefined() && !verified.isObject())
        return wrong("verified");
    m.verified = verified.toObject();
    const QJsonValue result = m.verified.value(QLatin1String("result"));
    if (!result.isUndefined() && !result.isBool())
        return wrong("verified");
    // Manifests written before the field existed have none: no drill was due for them.
    const QJsonValue due = o.value(QLatin1String("drill_due"));
    if (!due.isUndefined() && !due.isBool())
        return wrong("drill_due");
    m.drillDue = due.toBool();
    if (!readAccounts(o.value(QLatin1String("accounts")), m))
        return wrong("accounts");
    return m;
}

} // namespace sc
