#pragma once

#include "core/RunOwner.h"
#include "core/RunRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace sc {

struct Settings;

// The run journal: one JSON line per operation start and outcome, appended to a file that
// other programs (monitoring, the health check) read while the console runs. Each record is
// one write() with O_APPEND, then fsync, so a record is either whole or, after a power cut,
// a torn last line that reading skips. The file is private to its owner (0600). Past a size
// limit it is renamed to <file>.1, replacing the older one, and a new file begins.
// A journal of an owner stamps what it writes with the owner and reads back only the owner's
// records (see RunOwner); one without reads everything.
class Journal {
public:
    static constexpr qint64 kRotateBytes = 10 * 1024 * 1024;

    explicit Journal(QString path, qint64 rotateBytes = kRotateBytes);
    // The journal of the settings (state/journal) with their owner.
    static Journal of(const Settings &settings);

    const QString &path() const { return path_; }
    // The rotated file: path() + ".1".
    QString oldPath() const;

    // Appends one line, creating the file and its folder. False, with the reason in error,
    // when the record could not be written.
    bool append(const RunRecord &record, QString *error = nullptr) const;

    // The owner's records of the rotated file then of the current one, oldest first. A line
    // that is not a record is skipped with one log line naming the file and line. Missing
    // files are an empty journal.
    QList<RunRecord> read() const;
    const RunOwner &owner() const { return owner_; }
    // The records of a journal's text, as read() takes them; file names it in log lines.
    static QList<RunRecord> parse(const QByteArray &text, const QString &file);

    // One record as its line (without the newline), and back; fromLine says what is wrong
    // with a line that is not a record.
    static QByteArray toLine(const RunRecord &record);
    static std::optional<RunRecord> fromLine(const QByteArray &line, QString *problem);

    // "schedule", "button", "command line", "catch-up" and back.
    static QString triggerName(RunRecord::Trigger trigger);
    static std::optional<RunRecord::Trigger> triggerFromName(const QString &name);

private:
    QString path_;
    qint64 rotateBytes_;
    RunOwner owner_;
};

} // namespace sc
