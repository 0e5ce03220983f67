/*
 * Builds the Prometheus text exposition from the run history, the stored-backup totals and the
 * archive facts. Each metric family is a Family that collects sample lines and puts the shared
 * database and server labels in front of each one when they are set. All families are filled first
 * and then written in one fixed order. A family with no samples writes nothing, not even its HELP
 * and TYPE lines. The per-operation series come from the outcome counts, so an operation appears
 * only once the journal holds an outcome for it.
 */
#include "monitor/MetricsText.h"

#include <QMap>
#include <QStringList>
#include <algorithm>

namespace sc {

namespace {

// The backslash is replaced first, so the backslashes added later for quotes and newlines are not
// doubled again; a quote in the value becomes a backslash followed by a quote.
QString escapedLabel(QString value) {
    return value.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('"'), QLatin1String("\\\""))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"));
}

// Milliseconds as seconds with three decimals: 1500 gives 1.500, and 250 gives 0.250.
QString seconds(qint64 ms) { return QString::number(static_cast<double>(ms) / 1000.0, 'f', 3); }
QString unixSeconds(const QDateTime &t) { return seconds(t.toMSecsSinceEpoch()); }

// One metric family: its HELP and TYPE lines and its samples; nothing when it has none.
class Family {
public:
    Family(const char *name, const char *type, const char *help, const QString &sourceLabels)
        : name_(QLatin1String(name)), type_(QLatin1String(type)), help_(QLatin1String(help)),
          sourceLabels_(sourceLabels) {}

    // The source labels go first: with source labels database and server and labels operation, the
    // sample reads name{database=...,server=...,operation=...} value; with no labels at all it is
    // just name value. It returns the family, so samples can be chained.
    Family &sample(QString labels, const QString &value) {
        if (!sourceLabels_.isEmpty())
            labels = labels.isEmpty() ? sourceLabels_ : sourceLabels_ + QLatin1Char(',') + labels;
        samples_.append(
            name_ + (labels.isEmpty() ? QString() : QLatin1Char('{') + labels + QLatin1Char('}')) +
            QLatin1Char(' ') + value);
        return *this;
    }

    void appendTo(QString &text) const {
        if (samples_.isEmpty())
            return;
        // %1 appears twice, and one multi-argument arg call fills the name into both lines.
        text += QStringLiteral("# HELP %1 %2\n# TYPE %1 %3\n").arg(name_, help_, type_);
        for (const QString &s : samples_)
            text += s + QLatin1Char('\n');
    }

private:
    QString name_, type_, help_, sourceLabels_;
    QStringList samples_;
};

QString operationLabel(const QString &operation) {
    return QStringLiteral("operation=\"%1\"").arg(escapedLabel(operation));
}

} // namespace

QString metricsText(const RunHistory &history, const std::optional<StoredBackupTotals> &stored,
                    const QDateTime &now, const MetricsSource &source,
                    const std::optional<ArchiveFacts> &archive) {
    // An empty database drops both labels even when a server is set; otherwise the server is
    // written as given, even when it is empty.
    const QString labels =
        source.database.isEmpty()
            ? QString()
            : QStringLiteral("database=\"%1\",server=\"%2\"")
                  .arg(escapedLabel(source.database), escapedLabel(source.server));
    Family attempt("server_console_last_attempt_timestamp_seconds", "gauge",
                   "When the last run of the operation started, in seconds since the epoch.",
                   labels);
    Family success("server_console_last_success_timestamp_seconds", "gauge",
                   "When the last successful run of the operation ended, in seconds since the "
                   "epoch.",
                   labels);
    Family lastOk("server_console_last_run_success", "gauge",
                  "1 when the last run of the operation succeeded, 0 when it failed.", labels);
    Family duration("server_console_last_duration_seconds", "gauge",
                    "How long the last run of the operation took.", labels);
    Family runs("server_console_runs_total", "counter",
                "Runs of the operation in the journal, by outcome.", labels);
    struct Counts {
        qint64 succeeded = 0;
        qint64 failed = 0;
    };
    // A QMap keeps the operations in name order, so the samples come out sorted and stay stable
    // from one write to the next.
    QMap<QString, Counts> counts; // by operation
    for (const RunRecord &r : history.records())
        if (r.event == RunRecord::Event::Outcome)
            ++(r.ok ? counts[r.operation].succeeded : counts[r.operation].failed);
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const QString label = operationLabel(it.key());
        // Every key in counts came from an outcome record of that operation, and the lookup is
        // relied on to find one.
        const RunRecord last = *history.lastOutcome(it.key());
        // The start is the end minus the duration: an outcome at 12:00:10 with durationMs 10000
        // gives 12:00:00. A negative duration (not known) falls back to the end time.
        attempt.sample(
            label,
            unixSeconds(last.durationMs >= 0 ? last.time.addMSecs(-last.durationMs) : last.time));
        // This is left out when the operation never succeeded, so no zero timestamp is written.
        if (const auto good = history.lastSuccess(it.key()))
            success.sample(label, unixSeconds(good->time));
        lastOk.sample(label, last.ok ? QStringLiteral("1") : QStringLiteral("0"));
        if (last.durationMs >= 0)
            duration.sample(label, seconds(last.durationMs));
        // Both outcome samples are written, zeros included, so both counter series exist from the
        // first outcome on.
        runs.sample(label + QStringLiteral(",outcome=\"success\""), QString::number(it->succeeded))
            .sample(label + QStringLiteral(",outcome=\"failure\""), QString::number(it->failed));
    }

    Family size("server_console_last_backup_size_bytes", "gauge",
                "The file size of the last successful backup.", labels);
    // The size is taken only from the last successful backup, and a negative size, meaning not
    // known, writes no sample.
    if (const auto backup = history.lastSuccess(QStringLiteral("backup"));
        backup && backup->size >= 0)
        size.sample({}, QString::number(backup->size));
    Family age("server_console_newest_backup_age_seconds", "gauge",
               "Seconds since the newest good backup (one no drill failed on) ended.", labels);
    // A newest backup that ended after now gives a negative span, which is written as 0.
    if (const auto newest = history.newestGoodBackup({now, {}}))
        age.sample({}, seconds(std::max<qint64>(0, newest->time.msecsTo(now))));
    Family count("server_console_stored_backups", "gauge", "Backups in the backup folder.", labels);
    Family bytes("server_console_stored_backups_size_bytes", "gauge",
                 "Total size of the backups in the backup folder.", labels);
    Family undo("server_console_undo_records", "gauge",
                "Undo records in the backup folder, by whether they have been undone.", labels);
    // Without totals, the three folder families write nothing rather than zeros.
    if (stored) {
        count.sample({}, QString::number(stored->count));
        bytes.sample({}, QString::number(stored->bytes));
        // The undone count is derived: with 5 undo records of which 2 are not undone,
        // undone="true" is 3.
        undo.sample(QStringLiteral("undone=\"false\""),
                    QString::number(stored->undoRecordsNotUndone))
            .sample(QStringLiteral("undone=\"true\""),
                    QString::number(stored->undoRecords - stored->undoRecordsNotUndone));
    }

    Family lag("server_console_pitr_lag_seconds", "gauge",
               "Seconds between the server's last commit and the binary-log archive's last event.",
               labels);
    Family windowStart("server_console_pitr_window_start_timestamp_seconds", "gauge",
                       "The earliest moment a point-in-time restore reaches.", labels);
    Family windowEnd("server_console_pitr_window_end_timestamp_seconds", "gauge",
                     "The latest moment a point-in-time restore reaches: the archive's last event.",
                     labels);
    Family gap("server_console_pitr_gap", "gauge",
               "1 when a gap in the archive breaks point-in-time recovery after the newest backup.",
               labels);
    if (archive) {
        // A negative lag means not known and is left out.
        if (archive->lagSeconds >= 0)
            lag.sample({}, QString::number(archive->lagSeconds));
        // The window is written only as a pair, when both ends are valid.
        if (archive->windowStart.isValid() && archive->lastEvent.isValid()) {
            windowStart.sample({}, unixSeconds(archive->windowStart));
            windowEnd.sample({}, unixSeconds(archive->lastEvent));
        }
        // Any gap text at all counts as a break.
        gap.sample({}, archive->gap.isEmpty() ? QStringLiteral("0") : QStringLiteral("1"));
    }

    QString text;
    // This list fixes the order of the families in the file.
    for (const Family *f : {&attempt, &success, &lastOk, &duration, &runs, &size, &age, &count,
                            &bytes, &undo, &lag, &windowStart, &windowEnd, &gap})
        f->appendTo(text);
    return text;
}

} // namespace sc
