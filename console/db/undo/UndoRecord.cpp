/*
 * Writes and reads undo records: files of JSON lines whose first line declares the operation,
 * server, database and one section per changed table, whose middle lines each hold one row as an
 * array led by its section's index, and whose last line holds the end, the row count, the rows in
 * doubt, the interrupted flag and a SHA-256 of everything before it. headerLine, rowLine and
 * closingLine produce those lines. read and readSummary both run readRecord, which checks the
 * closing line and digest, then the header and row count, and parses each row only for read.
 */
#include "db/undo/UndoRecord.h"
#include "core/Digest.h"

#include "core/StateFile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTime>
#include <QTimeZone>
#include <array>
#include <simdjson.h>
#include <utility>

namespace sc {

namespace {

// The first line's format must equal this text exactly, or the file is not taken as an undo
// record.
const QString kFormat = QStringLiteral("server-console undo record 1");

constexpr std::array<std::pair<UndoSection::Change, const char *>, 3> kChanges = {{
    {UndoSection::Change::Updated, "updated"},
    {UndoSection::Change::Deleted, "deleted"},
    {UndoSection::Change::Inserted, "inserted"},
}};

QString changeName(UndoSection::Change change) {
    for (const auto &[value, name] : kChanges)
        if (value == change)
            return QString::fromLatin1(name);
    return {};
}

// Bytes become {"base64": ...} so they stay apart from text; every other non-Null value is written
// as its text, numbers included.
QJsonValue jsonOf(const QVariant &kept) {
    if (kept.isNull())
        return QJsonValue::Null;
    if (kept.metaType().id() == QMetaType::QByteArray)
        return QJsonObject{
            {QStringLiteral("base64"), QString::fromLatin1(kept.toByteArray().toBase64())}};
    return kept.toString();
}

// The bytes of a kept value's base64 text; nothing when it is not base64.
std::optional<QByteArray> fromBase64(const QByteArray &base64) {
    // AbortOnBase64DecodingErrors makes any character outside base64 fail the whole decoding
    // instead of being skipped.
    auto bytes = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes)
        return std::nullopt;
    return *std::move(bytes);
}

// The bytes a JSON value keeps, {"base64": "..."}; nothing when it keeps none.
std::optional<QByteArray> bytesOf(const QJsonValue &json) {
    const QJsonObject object = json.toObject();
    const QJsonValue base64 = object.value(QLatin1String("base64"));
    // The value must be an object with exactly one member, base64, holding a string; anything more
    // or else is not bytes.
    if (!json.isObject() || object.size() != 1 || !base64.isString())
        return std::nullopt;
    return fromBase64(base64.toString().toLatin1());
}

// A kept value back from its JSON; false when it is none.
bool valueOf(const QJsonValue &json, QVariant *value) {
    // The inverse of jsonOf: Null, text or bytes are accepted; a number, boolean, array or any
    // other object is refused.
    if (json.isNull()) {
        *value = QVariant();
        return true;
    }
    if (json.isString()) {
        *value = json.toString();
        return true;
    }
    const std::optional<QByteArray> bytes = bytesOf(json);
    if (!bytes)
        return false;
    *value = *bytes;
    return true;
}

QJsonArray jsonOf(const QStringList &names) { return QJsonArray::fromStringList(names); }

QByteArray line(const QJsonDocument &document) {
    // Compact output holds no raw newline, so each line of a record is one JSON document.
    return document.toJson(QJsonDocument::Compact) + '\n';
}

// Times are kept in UTC with milliseconds; timeOf gives an invalid QDateTime for text that does
// not parse, which the readers treat as missing.
QString timeText(const QDateTime &time) { return time.toUTC().toString(Qt::ISODateWithMs); }

QDateTime timeOf(const QJsonValue &value) {
    QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    return time.isValid() ? time.toUTC() : QDateTime();
}

// The names of a JSON array of texts; false when it is not one.
bool namesOf(const QJsonValue &value, QStringList *names) {
    // Accepts only a non-empty array whose every element is a non-empty string; names may be left
    // partly filled when it fails.
    if (!value.isArray())
        return false;
    names->clear();
    for (const QJsonValue &name : value.toArray()) {
        if (!name.isString() || name.toString().isEmpty())
            return false;
        names->append(name.toString());
    }
    return !names->isEmpty();
}

bool contains(const QStringList &all, const QStringList &some) {
    return std::all_of(some.cbegin(), some.cend(),
                       [&](const QString &s) { return all.contains(s); });
}

// A section of the first line; what is wrong with it otherwise.
QString readSection(const QJsonObject &json, UndoSection *section) {
    // Each check returns the first problem found, as text; an empty result means the section was
    // read whole.
    section->table = json.value(QLatin1String("table")).toString();
    if (section->table.isEmpty())
        return QStringLiteral("a section names no table");
    const QString change = json.value(QLatin1String("change")).toString();
    const auto known = std::find_if(kChanges.cbegin(), kChanges.cend(), [&](const auto &c) {
        return change == QLatin1String(c.second);
    });
    if (known == kChanges.cend())
        return QStringLiteral("the section of %1 has an unknown change \"%2\"")
            .arg(section->table, change);
    section->change = known->first;
    if (!TableShape::identityFromName(json.value(QLatin1String("identity")).toString(),
                                      &section->identity))
        return QStringLiteral("the section of %1 has an unknown identity").arg(section->table);
    // Both lists must be valid and every key column must also be one of the columns.
    if (!namesOf(json.value(QLatin1String("columns")), &section->columns) ||
        !namesOf(json.value(QLatin1String("key")), &section->key) ||
        !contains(section->columns, section->key))
        return QStringLiteral("the section of %1 has no valid columns and key").arg(section->table);
    const QJsonObject written = json.value(QLatin1String("written")).toObject();
    // QJsonObject keeps its keys sorted, so written lists the columns in name order and
    // writtenValues follows it index by index.
    section->written = written.keys();
    section->writtenValues.clear();
    for (const QString &column : std::as_const(section->written)) {
        QVariant value;
        if (!section->columns.contains(column) || !valueOf(written.value(column), &value))
            return QStringLiteral("the section of %1 has an invalid written column %2")
                .arg(section->table, column);
        section->writtenValues.append(value);
    }
    // An updated section must say what was written and the other changes must not: updated with no
    // written columns, or deleted with some, is refused.
    if ((section->change == UndoSection::Change::Updated) == section->written.isEmpty())
        return QStringLiteral("the section of %1 does not say what was written")
            .arg(section->table);
    return {};
}

QString readHeader(const QByteArray &text, UndoRecord *record) {
    // Text that is not a JSON object yields an empty object, which fails the format check below.
    const QJsonObject json = QJsonDocument::fromJson(text).object();
    if (json.value(QLatin1String("format")).toString() != kFormat)
        return QStringLiteral("its first line is not that of an undo record");
    record->operation = json.value(QLatin1String("operation")).toString();
    record->started = timeOf(json.value(QLatin1String("started")));
    record->server = json.value(QLatin1String("server")).toString();
    record->database = json.value(QLatin1String("database")).toString();
    // The server may be empty; the operation, a valid start and the database may not.
    if (record->operation.isEmpty() || !record->started.isValid() || record->database.isEmpty())
        return QStringLiteral("its first line lacks the operation, its start or the database");
    const QJsonArray sections = json.value(QLatin1String("sections")).toArray();
    if (sections.isEmpty())
        return QStringLiteral("it declares no table");
    for (const QJsonValue &section : sections) {
        // The section is appended before it is read so readSection fills it in place; on failure
        // the half-read section stays in record.
        record->sections.append(UndoSection());
        if (const QString wrong = readSection(section.toObject(), &record->sections.last());
            !wrong.isEmpty())
            return wrong;
    }
    return {};
}

// Whether a value of a row keeps bytes, {"base64": "..."}.
bool keepsBytes(simdjson::dom::element value) {
    simdjson::dom::object object;
    std::string_view base64;
    // Any failing get() returns a non-zero error code, which reads as true here.
    if (value.get_object().get(object) || object.size() != 1 ||
        object["base64"].get_string().get(base64))
        return false;
    return fromBase64(QByteArray(base64.data(), qsizetype(base64.size()))).has_value();
}

// Checks a row's line, past whose end the parser may read SIMDJSON_PADDING bytes, and notes the
// columns of its section where it keeps bytes. Only the kinds of its values are looked at (by
// simdjson, many times quicker than QJsonDocument on a record of many rows): the line itself
// goes to the server.
QString readRow(simdjson::dom::parser &parser, QByteArrayView text, UndoRecord *record,
                UndoRow *row) {
    simdjson::dom::array json;
    int64_t section = -1;
    // false tells the parser not to copy the line into a padded buffer of its own; readRecord
    // reserved SIMDJSON_PADDING bytes past the text for this. Element 0 must be an integer index
    // of a declared section.
    if (parser.parse(text.data(), size_t(text.size()), false).get_array().get(json) ||
        json.at(0).get_int64().get(section) || section < 0 || section >= record->sections.size())
        return QStringLiteral("it is not a row of a declared table");
    row->section = int(section);
    UndoSection &declared = record->sections[row->section];
    // One element for the section index plus one per column: a section of 3 columns needs arrays
    // of 4.
    if (qsizetype(json.size()) - 1 != declared.columns.size())
        return QStringLiteral("it does not hold one value per column");
    qsizetype i = 0;
    for (const simdjson::dom::element value : json) {
        // i is counted before the test, so for the element at array position k it holds k+1; that
        // element's column is k-1, hence i-2 below, while the message gives the position i-1.
        if (i++ == 0 || value.is_null() || value.is_string())
            continue;
        if (!keepsBytes(value))
            return QStringLiteral("value %1 is neither Null, text nor bytes").arg(i - 1);
        // A column is marked once any row keeps bytes in it; readRows sized the list to the column
        // count, all false.
        declared.holdsBytes[i - 2] = true;
    }
    return {};
}

std::optional<QByteArray> readFile(const QString &path, QString *error) {
    // A negative descriptor with no error text is reported as a missing record.
    const int fd = StateFile::openForReading(path, error);
    if (fd < 0) {
        if (error->isEmpty())
            *error = QStringLiteral("there is no undo record %1").arg(path);
        return std::nullopt;
    }
    QFile file;
    // AutoCloseHandle makes the QFile close the descriptor when it goes out of scope.
    file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    return content;
}

// The record's content checked against its closing line, which begins at *body; the reason it
// is refused otherwise.
QString checkClosing(const QByteArray &content, UndoRecord *record, qsizetype *body,
                     qsizetype *rows) {
    // The closing line starts after the newline before the final one: for "H\nR\nC\n" the search
    // from index 4 finds the newline at 3, so lastStart is 4. A file not ending in a newline gives
    // -1 and a single-line file 0; both count as incomplete.
    const qsizetype lastStart =
        content.endsWith('\n') ? content.lastIndexOf('\n', content.size() - 2) + 1 : -1;
    const QJsonObject closing =
        lastStart > 0 ? QJsonDocument::fromJson(content.mid(lastStart)).object() : QJsonObject();
    const QJsonValue sha = closing.value(QLatin1String("sha256"));
    if (!sha.isString())
        return QStringLiteral("it is incomplete: its closing line is missing (the file was cut "
                              "short, or the run that wrote it did not end)");
    *body = lastStart;
    // The digest covers every byte before the closing line, newlines included; the closing line
    // itself is outside it.
    const QByteArray actual =
        Digest::sha256Of(QByteArray::fromRawData(content.constData(), lastStart)).toLatin1();
    if (actual != sha.toString().toLatin1())
        return QStringLiteral("it is damaged: its content does not match its SHA-256");
    record->ended = timeOf(closing.value(QLatin1String("ended")));
    *rows = qsizetype(closing.value(QLatin1String("rows")).toDouble(-1));
    record->rowCount = *rows;
    record->inDoubt = closing.value(QLatin1String("in_doubt")).toInt(0);
    record->interrupted = closing.value(QLatin1String("interrupted")).toBool(false);
    // A missing or non-numeric rows member was read as -1 and is refused here.
    if (!record->ended.isValid() || *rows < 0)
        return QStringLiteral("its closing line lacks the end or the row count");
    return {};
}

// Each row of the record, with its line in record.text.
QString readRows(QByteArrayView rows, UndoRecord *record) {
    for (UndoSection &section : record->sections)
        section.holdsBytes = QList<bool>(section.columns.size(), false);
    // rowCount was checked against the body's line count, so the list is reserved at its final
    // size.
    record->rows.reserve(record->rowCount);
    simdjson::dom::parser parser;
    qsizetype number = 1;
    for (qsizetype start = 0; start < rows.size(); ++number) {
        const qsizetype end = rows.indexOf('\n', start);
        UndoRow row;
        // Every body line ends in a newline, so end is never -1 here; the slice leaves the newline
        // out.
        row.line = rows.sliced(start, end - start);
        if (const QString wrong = readRow(parser, row.line, record, &row); !wrong.isEmpty())
            return QStringLiteral("line %1: %2").arg(number + 1).arg(wrong);
        record->rows.append(row);
        start = end + 1;
    }
    return {};
}

std::optional<UndoRecord> readRecord(const QString &path, bool withRows, QString *error) {
    std::optional<QByteArray> content = readFile(path, error);
    if (!content)
        return std::nullopt;
    UndoRecord record;
    // The record's id is the file name without its last suffix.
    record.id = QFileInfo(path).completeBaseName();
    qsizetype bodySize = 0;
    qsizetype rows = 0;
    const auto refuse = [&](const QString &why) {
        *error = QStringLiteral("the undo record %1 is refused: %2").arg(path, why);
        return std::nullopt;
    };
    if (const QString wrong = checkClosing(*content, &record, &bodySize, &rows); !wrong.isEmpty())
        return refuse(wrong);
    record.text = *std::move(content);
    // Reserving capacity leaves SIMDJSON_PADDING bytes past the text's end without changing its
    // size, as readRow's parse needs; it is done on this buffer, after the move, because the rows'
    // views point into it.
    record.text.reserve(record.text.size() + simdjson::SIMDJSON_PADDING);
    // Every line of the body ends with a newline.
    const QByteArrayView body(record.text.constData(), bodySize);
    const qsizetype headerEnd = body.indexOf('\n');
    // The body ends at a newline because lastStart was greater than zero, so headerEnd is never
    // -1.
    if (const QString wrong = readHeader(body.first(headerEnd).toByteArray(), &record);
        !wrong.isEmpty())
        return refuse(wrong);
    // Each line after the header is one row: a body of 5 newlines must be closed with rows 4.
    if (body.count('\n') - 1 != rows)
        return refuse(QStringLiteral("it holds %1 rows, its closing line says %2")
                          .arg(body.count('\n') - 1)
                          .arg(rows));
    if (!withRows) {
        // Without rows the file's bytes are dropped; the summary keeps only the header and
        // closing-line fields.
        record.text.clear();
        return record;
    }
    if (const QString wrong = readRows(body.sliced(headerEnd + 1), &record); !wrong.isEmpty())
        return refuse(wrong);
    return record;
}

} // namespace

QByteArray UndoRecord::headerLine() const {
    QJsonArray declared;
    for (const UndoSection &section : sections) {
        QJsonObject written;
        // writtenValues.value(i) yields a Null QVariant where that list is shorter than written,
        // which jsonOf writes as null.
        for (qsizetype i = 0; i < section.written.size(); ++i)
            written.insert(section.written.at(i), jsonOf(section.writtenValues.value(i)));
        declared.append(QJsonObject{
            {QStringLiteral("table"), section.table},
            {QStringLiteral("change"), changeName(section.change)},
            {QStringLiteral("identity"), TableShape::identityName(section.identity)},
            {QStringLiteral("key"), jsonOf(section.key)},
            {QStringLiteral("columns"), jsonOf(section.columns)},
            {QStringLiteral("written"), written},
        });
    }
    return line(QJsonDocument(QJsonObject{
        {QStringLiteral("format"), kFormat},
        {QStringLiteral("operation"), operation},
        {QStringLiteral("started"), timeText(started)},
        {QStringLiteral("server"), server},
        {QStringLiteral("database"), database},
        {QStringLiteral("sections"), declared},
    }));
}

QByteArray UndoRecord::rowLine(int section, const QVariantList &values) {
    // The section index leads the array, as readRow expects at element 0.
    QJsonArray json{section};
    for (const QVariant &value : values)
        json.append(jsonOf(value));
    return line(QJsonDocument(json));
}

QByteArray UndoRecord::closingLine(const QDateTime &ended, qsizetype rows, int inDoubt,
                                   bool interrupted, const QByteArray &sha256) {
    return line(QJsonDocument(QJsonObject{
        {QStringLiteral("ended"), timeText(ended)},
        {QStringLiteral("rows"), double(rows)},
        {QStringLiteral("in_doubt"), inDoubt},
        {QStringLiteral("interrupted"), interrupted},
        {QStringLiteral("sha256"), QString::fromLatin1(sha256)},
    }));
}

std::optional<UndoRecord> UndoRecord::read(const QString &path, QString *error) {
    return readRecord(path, true, error);
}

std::optional<UndoRecord> UndoRecord::readSummary(const QString &path, QString *error) {
    return readRecord(path, false, error);
}

QVariant keptValue(const QVariant &value) {
    if (value.isNull())
        return {};
    // Dates and times become fixed-format text, times with milliseconds, so a row keeps them as
    // text; bytes stay bytes and any other type becomes its text.
    switch (value.metaType().id()) {
    case QMetaType::QByteArray:
        return value;
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    default:
        return value.toString();
    }
}

} // namespace sc
