/*
 * Turns run records into compact JSON lines and back, appends them to the journal file and reads
 * them back from the rotated and current files. append stamps a record with owner_ when there is
 * one, checks the path, and rotates when the new line would pass rotateBytes_. It then writes
 * through appendLine. read takes oldPath() and then path_, and hands each file's text to parse,
 * which sends every non-blank line through fromLine. The joined list is filtered through recordsOf
 * with owner_. triggerName and triggerFromName share kTriggers, so the two directions cannot
 * disagree.
 */
#include "core/Journal.h"

#include "core/Log.h"
#include "core/Settings.h"
#include "core/StateFile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace sc {

namespace {

// A trigger left out of this table is written with an empty name, and its line then fails
// triggerFromName on reading and is skipped.
constexpr std::array<std::pair<RunRecord::Trigger, const char *>, 4> kTriggers = {{
    {RunRecord::Trigger::Schedule, "schedule"},
    {RunRecord::Trigger::Button, "button"},
    {RunRecord::Trigger::CommandLine, "command line"},
    {RunRecord::Trigger::CatchUp, "catch-up"},
}};

// Reads errno when called, so it must come before any call that could change errno; appendLine
// builds its message before close() for that reason.
QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Writes all of data with one write(): with O_APPEND, lines of two writers never interleave.
// After a torn last line (a power cut mid-write) the data starts a line of its own, so that the
// torn line alone is lost.
bool appendLine(const QString &path, QByteArray data, QString *error) {
    const int fd = StateFile::openForAppend(path, 0600, error);
    if (fd < 0)
        return false;
    // If fstat or pread fails, last stays '\n' and no newline is added. If the file ends in a torn
    // "{\"time\":", the data becomes "\n{...}\n", so only the torn fragment is lost.
    struct stat st {};
    char last = '\n';
    if (::fstat(fd, &st) == 0 && st.st_size > 0 && ::pread(fd, &last, 1, st.st_size - 1) == 1 &&
        last != '\n')
        data.prepend('\n');
    const ssize_t written = ::write(fd, data.constData(), size_t(data.size()));
    // Success needs the whole line written and flushed to disk; a short write or a failed fsync
    // both report failure.
    const bool ok = written == data.size() && ::fsync(fd) == 0;
    // A short write sets no errno, so ENOSPC is set to give the message a cause; when write
    // returned -1, or fsync failed, their own errno is kept.
    if (written >= 0 && written != data.size())
        errno = ENOSPC;
    if (!ok)
        *error = QStringLiteral("cannot write to %1: %2").arg(path, systemError());
    ::close(fd);
    return ok;
}

} // namespace

Journal::Journal(QString path, qint64 rotateBytes)
    : path_(std::move(path)), rotateBytes_(rotateBytes) {}

// Uses the default rotation size, kRotateBytes.
Journal Journal::of(const Settings &settings) {
    Journal journal(settings.journalFile);
    journal.owner_ = RunOwner::of(settings);
    return journal;
}

QString Journal::oldPath() const { return path_ + QStringLiteral(".1"); }

// A linear scan of kTriggers; a trigger that is not in the table gives an empty string.
QString Journal::triggerName(RunRecord::Trigger trigger) {
    for (const auto &[t, name] : kTriggers)
        if (t == trigger)
            return QString::fromLatin1(name);
    return {};
}

std::optional<RunRecord::Trigger> Journal::triggerFromName(const QString &name) {
    for (const auto &[t, n] : kTriggers)
        if (name == QLatin1String(n))
            return t;
    return std::nullopt;
}

QByteArray Journal::toLine(const RunRecord &record) {
    QJsonObject o;
    // With its offset from UTC: a local time alone is ambiguous in the hour a clock goes back.
    o.insert(QStringLiteral("time"),
             record.time.toOffsetFromUtc(record.time.offsetFromUtc()).toString(Qt::ISODateWithMs));
    o.insert(QStringLiteral("operation"), record.operation);
    o.insert(QStringLiteral("trigger"), triggerName(record.trigger));
    // Start records carry no ok, reason, duration or retries. A negative duration and zero retries
    // are left out, so reading leaves those fields at the RunRecord defaults.
    const bool outcome = record.event == RunRecord::Event::Outcome;
    o.insert(QStringLiteral("event"),
             outcome ? QStringLiteral("outcome") : QStringLiteral("start"));
    if (outcome) {
        o.insert(QStringLiteral("ok"), record.ok);
        o.insert(QStringLiteral("reason"), record.reason);
        if (record.durationMs >= 0)
            o.insert(QStringLiteral("duration_ms"), record.durationMs);
        if (record.retries > 0)
            o.insert(QStringLiteral("retries"), record.retries);
    }
    if (!record.file.isEmpty())
        o.insert(QStringLiteral("file"), record.file);
    // A size of 0 is written; only a negative size means "not known" and is omitted.
    if (record.size >= 0)
        o.insert(QStringLiteral("size"), record.size);
    if (!record.database.isEmpty())
        o.insert(QStringLiteral("database"), record.database);
    if (!record.folder.isEmpty())
        o.insert(QStringLiteral("folder"), record.folder);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Checks fields in a fixed order and reports only the first that fails; problem must not be null
// because it is written to without a check.
std::optional<RunRecord> Journal::fromLine(const QByteArray &line, QString *problem) {
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *problem = QStringLiteral("not JSON (%1)").arg(parseError.errorString());
        return std::nullopt;
    }
    if (!doc.isObject()) {
        *problem = QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    const QJsonObject o = doc.object();
    const auto text = [&](const char *key) { return o.value(QLatin1String(key)).toString(); };
    const auto wrong = [&](const char *key) {
        *problem = QStringLiteral("wrong or missing \"%1\"").arg(QLatin1String(key));
        return std::nullopt;
    };
    RunRecord r;
    r.time = QDateTime::fromString(text("time"), Qt::ISODateWithMs);
    if (!r.time.isValid())
        return wrong("time");
    r.operation = text("operation");
    if (r.operation.isEmpty())
        return wrong("operation");
    const std::optional<RunRecord::Trigger> trigger = triggerFromName(text("trigger"));
    if (!trigger)
        return wrong("trigger");
    r.trigger = *trigger;
    // "start" leaves r.event at its RunRecord default; any other text, or a missing event, rejects
    // the line.
    if (text("event") == QLatin1String("outcome"))
        r.event = RunRecord::Event::Outcome;
    else if (text("event") != QLatin1String("start"))
        return wrong("event");
    // Optional fields: absent is "not known", present must be of the field's kind.
    const auto number = [&](const char *key, qint64 &field) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return true;
        // Accepts only whole, non-negative numbers: 42 passes, -3 fails, and 1.5 fails because
        // toInteger gives 0 and 1.5 != 0.
        if (!v.isDouble() || v.toDouble() < 0 || v.toDouble() != double(v.toInteger()))
            return false;
        field = v.toInteger();
        return true;
    };
    const auto string = [&](const char *key, QString &field) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return true;
        // The field gets an empty text when the value is not a string, but false is returned, so
        // that record is dropped anyway.
        field = v.toString();
        return v.isString();
    };
    if (r.event == RunRecord::Event::Outcome) {
        // "ok" is required, and must be a JSON boolean, only on outcome records.
        if (!o.value(QLatin1String("ok")).isBool())
            return wrong("ok");
        r.ok = o.value(QLatin1String("ok")).toBool();
    }
    if (!string("reason", r.reason))
        return wrong("reason");
    if (!string("file", r.file))
        return wrong("file");
    if (!string("database", r.database))
        return wrong("database");
    if (!string("folder", r.folder))
        return wrong("folder");
    if (!number("duration_ms", r.durationMs))
        return wrong("duration_ms");
    if (!number("size", r.size))
        return wrong("size");
    if (!number("retries", r.retries))
        return wrong("retries");
    return r;
}

// error may be null; the local string then takes the reason. The record is stamped before it is
// turned into a line, so the owner is part of what is written.
bool Journal::append(const RunRecord &record, QString *error) const {
    QString ignored;
    QString &reason = error ? *error : ignored;
    RunRecord stamped = record;
    if (!owner_.isEmpty())
        owner_.stamp(stamped);
    const QByteArray line = toLine(stamped) + '\n';
    // Checked before the rotation, which would otherwise rename a link in its place.
    if (const QString problem = StateFile::problem(path_); !problem.isEmpty()) {
        reason = problem;
        return false;
    }
    const QFileInfo info(path_);
    // With the default limit of 10,485,760 bytes, a 10,485,700-byte file and a 100-byte line give
    // 10,485,800, so the file is renamed first. The rename replaces any existing .1 file. If the
    // rename fails, the record is not written.
    if (info.exists() && info.size() + line.size() > rotateBytes_ &&
        ::rename(QFile::encodeName(path_).constData(), QFile::encodeName(oldPath()).constData()) !=
            0) {
        reason = QStringLiteral("cannot rename %1 to %2: %3").arg(path_, oldPath(), systemError());
        return false;
    }
    return appendLine(path_, line, &reason);
}

// Counts every piece split at '\n', blank ones included, so the logged number is the line's number
// in the file. trimmed() also strips a trailing '\r'.
QList<RunRecord> Journal::parse(const QByteArray &text, const QString &file) {
    QList<RunRecord> records;
    int lineNumber = 0;
    for (const QByteArray &raw : text.split('\n')) {
        ++lineNumber;
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            continue;
        QString problem;
        if (std::optional<RunRecord> r = fromLine(line, &problem))
            records.append(*r);
        else
            Log::write(QStringLiteral("journal: %1:%2 skipped: %3")
                           .arg(file)
                           .arg(lineNumber)
                           .arg(problem));
    }
    return records;
}

// Reading oldPath() first keeps the records oldest first across a rotation.
QList<RunRecord> Journal::read() const {
    QList<RunRecord> records;
    for (const QString &path : {oldPath(), path_}) {
        QString problem;
        const int fd = StateFile::openForReading(path, &problem);
        if (fd < 0) {
            // A missing file is an empty journal.
            if (!problem.isEmpty())
                Log::write(QStringLiteral("journal: %1").arg(problem));
            continue;
        }
        QFile file;
        // AutoCloseHandle hands the descriptor to QFile, which closes it when file leaves scope at
        // the end of each pass.
        file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
        records += parse(file.readAll(), path);
    }
    return recordsOf(records, owner_);
}

} // namespace sc
