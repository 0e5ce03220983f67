/*
 * Writes and reads the one-line JSON records kept beside each off-site object. toJsonLine() writes
 * a compact line ending in a newline, so several records read back with rclone cat arrive one per
 * line. readOffsiteRecords() splits such a text into lines, and readRecord() parses each line and
 * checks every field before a record is accepted.
 */
#include "backup/offsite/OffsiteRecord.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

namespace sc {

namespace {

bool isHex(const QString &text, int digits) {
    // Only lowercase hex digits pass, and the length must be exactly digits.
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]*$"));
    return text.size() == digits && hex.match(text).hasMatch();
}

// A remote path the console wrote: relative, no empty, "." or ".." part.
bool isSafePath(const QString &path) {
    // A leading '-' is refused as well, so a path is never taken for a command-line flag.
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1Char('-')))
        return false;
    for (const QString &part : path.split(QLatin1Char('/')))
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    return true;
}

// The record of one line; why it is not one in error.
std::optional<OffsiteRecord> readRecord(const QByteArray &line, QString *error) {
    QJsonParseError parseError;
    const QJsonObject o = QJsonDocument::fromJson(line, &parseError).object();
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("not JSON: %1").arg(parseError.errorString());
        return std::nullopt;
    }
    OffsiteRecord r;
    r.path = o.value(QLatin1String("path")).toString();
    r.encryption = o.value(QLatin1String("encryption")).toString();
    // Missing numbers become -1 and missing strings empty, so an absent field fails the checks
    // below instead of passing as zero.
    r.plainSize = o.value(QLatin1String("plain_size")).toInteger(-1);
    r.plainSha256 = o.value(QLatin1String("plain_sha256")).toString();
    r.storedSize = o.value(QLatin1String("stored_size")).toInteger(-1);
    r.storedSha256 = o.value(QLatin1String("stored_sha256")).toString();
    r.storedMd5 = o.value(QLatin1String("stored_md5")).toString();
    r.copied = QDateTime::fromString(o.value(QLatin1String("copied")).toString(), Qt::ISODate);
    r.backupTime =
        QDateTime::fromString(o.value(QLatin1String("backup_time")).toString(), Qt::ISODate);
    // Every wrong field is collected, so one error names all of them, not only the first.
    const QStringList wrong = [&] {
        QStringList w;
        // A missing format reads as 0 and so differs from kFormat.
        if (o.value(QLatin1String("format")).toInt() != OffsiteRecord::kFormat)
            w.append(QStringLiteral("format"));
        if (!isSafePath(r.path))
            w.append(QStringLiteral("path"));
        if (r.encryption != QLatin1String("age") && r.encryption != QLatin1String("none"))
            w.append(QStringLiteral("encryption"));
        if (r.plainSize < 0 || !isHex(r.plainSha256, 64))
            w.append(QStringLiteral("plain_size/plain_sha256"));
        // stored_md5 may be empty; when present it must be 32 hex digits.
        if (r.storedSize < 0 || !isHex(r.storedSha256, 64) ||
            (!r.storedMd5.isEmpty() && !isHex(r.storedMd5, 32)))
            w.append(QStringLiteral("stored_size/stored hashes"));
        // backup_time is not required: an invalid one is left as it is.
        if (!r.copied.isValid())
            w.append(QStringLiteral("copied"));
        return w;
    }();
    if (!wrong.isEmpty()) {
        *error = QStringLiteral("missing or wrong: %1").arg(wrong.join(QStringLiteral(", ")));
        return std::nullopt;
    }
    return r;
}

} // namespace

QString OffsiteRecord::objectPath() const {
    return encryption == QLatin1String("age") ? path + QStringLiteral(".age") : path;
}

QString OffsiteRecord::recordPathOf(const QString &path) {
    return path + QStringLiteral(".offsite.json");
}

QByteArray OffsiteRecord::toJsonLine() const {
    // copied keeps milliseconds, while backup_time is written with seconds only.
    QJsonObject o{{QStringLiteral("format"), kFormat},
                  {QStringLiteral("path"), path},
                  {QStringLiteral("encryption"), encryption},
                  {QStringLiteral("plain_size"), plainSize},
                  {QStringLiteral("plain_sha256"), plainSha256},
                  {QStringLiteral("stored_size"), storedSize},
                  {QStringLiteral("stored_sha256"), storedSha256},
                  {QStringLiteral("stored_md5"), storedMd5},
                  {QStringLiteral("copied"), copied.toString(Qt::ISODateWithMs)}};
    // backup_time is left out when invalid, which reads back as an invalid time.
    if (backupTime.isValid())
        o.insert(QStringLiteral("backup_time"), backupTime.toString(Qt::ISODate));
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

QList<OffsiteRecord> readOffsiteRecords(const QByteArray &text, QStringList *problems) {
    QList<OffsiteRecord> records;
    // The count includes blank lines, so a problem names the line's place in the whole text.
    int number = 0;
    for (const QByteArray &line : text.split('\n')) {
        ++number;
        if (line.trimmed().isEmpty())
            continue;
        QString error;
        // problems is dereferenced only for a line that is not a record, so it must not be null
        // when such a line can occur.
        if (std::optional<OffsiteRecord> r = readRecord(line, &error))
            records.append(*r);
        else
            problems->append(QStringLiteral("off-site record %1 is not one the console wrote: %2")
                                 .arg(number)
                                 .arg(error));
    }
    return records;
}

} // namespace sc
