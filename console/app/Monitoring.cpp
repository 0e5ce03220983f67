/*
 * Keeps the metrics file and the notifications current, the metrics from the journal and the
 * notifications from this console's own run records. The constructor reads the journal once and
 * replays every record into the notification policy. After that, take() receives each start and
 * outcome recorded: it counts the backups under way, refreshes the stored-backup totals when an
 * operation that changes the folder ends, rewrites the metrics and sends what the policy returns.
 * checkAge() runs on a one-minute timer that only watchBackupAge() starts; it rereads the journal,
 * gathers the archive facts in the background and asks the policy about the newest good backup's
 * age.
 */
#include "app/Monitoring.h"

#include "app/ArchiveFacts.h"
#include "backup/DrillOperation.h"
#include "backup/folder/BackupFiles.h"
#include "core/Background.h"
#include "core/Log.h"
#include "core/Operation.h"
#include "core/StateFile.h"
#include "core/UndoFiles.h"
#include "monitor/MetricsFile.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

namespace sc {

namespace {

// The backups in the folder; nothing when there is no folder to look at.
std::optional<StoredBackupTotals> storedBackups(const QString &folder) {
    // An empty setting or a path that is not a directory gives nullopt rather than totals of zero.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return std::nullopt;
    StoredBackupTotals totals;
    // The bytes are the sum of each listed backup file's size; QFileInfo gives 0 for a file that
    // is gone by the time it is asked.
    for (const QString &name : BackupFiles::backupsIn(folder)) {
        ++totals.count;
        totals.bytes += QFileInfo(QDir(folder).filePath(name)).size();
    }
    // The undo records are counted in the undo folder that belongs to this backup folder, so their
    // totals travel with the backup totals.
    const UndoFiles::Count undo = UndoFiles::countIn(UndoFiles::folderOf(folder));
    totals.undoRecords = undo.records;
    totals.undoRecordsNotUndone = undo.notUndone;
    return totals;
}

} // namespace

Monitoring::Monitoring(const Settings &settings, Operations &operations, TimeSource now,
                       DeliveryLimits limits, QObject *parent)
    : QObject(parent), settings_(settings), journal_(Journal::of(settings)), now_(std::move(now)),
      policy_(settings.notify, settings.alert.backupWarningHours,
              settings.alert.backupCriticalHours, QSysInfo::machineHostName()),
      notifier_(settings.notify.command, settings.notify.webhook, limits) {
    // The journal is read before the policy hears anything, so the policy's state covers the runs
    // that came before this start.
    readJournalIfChanged();
    for (const RunRecord &record : history_.records())
        policy_.remember(record);
    // Both start and outcome records arrive here; take() sorts them.
    connect(&operations, &Operations::recorded, this, &Monitoring::take);
    // A notification the notifier gives up on is journaled as a record; if that append fails too,
    // only the log keeps a trace.
    connect(&notifier_, &Notifier::undeliverable, this, [this](const RunRecord &record) {
        QString error;
        if (!journal_.append(record, &error))
            Log::write(QStringLiteral("warning: cannot write the journal %1: %2")
                           .arg(journal_.path(), error));
    });
    // The interval is one minute; the timer is only armed here and starts in watchBackupAge().
    minute_.setInterval(60000);
    connect(&minute_, &QTimer::timeout, this, &Monitoring::checkAge);
}

// Only the keys with a recorded problem are reported, in the order of the list, each as the
// problem then what is off because of it.
QStringList Monitoring::settingProblems(const Settings &settings) {
    const Settings::Alert defaults;
    // Both alert keys share this text, and it names the default thresholds because those apply
    // while a setting is wrong.
    const QString thresholds =
        QStringLiteral("overdue-backup notifications warn after %1 and turn critical after %2 "
                       "hours")
            .arg(defaults.backupWarningHours)
            .arg(defaults.backupCriticalHours);
    const QList<std::pair<const char *, QString>> consequences = {
        {"notify/on", QStringLiteral("notifications are sent on failures only")},
        {"notify/command", QStringLiteral("the notify command is not run")},
        {"notify/webhook", QStringLiteral("nothing is posted to the webhook")},
        {"notify/heartbeat", QStringLiteral("no daily all-well message is sent")},
        {"metrics/textfile", QStringLiteral("no metrics file is written")},
        {"alert/backup_warning_hours", thresholds},
        {"alert/backup_critical_hours", thresholds},
    };
    QStringList found;
    for (const auto &[key, consequence] : consequences)
        if (const QString problem = settings.problems.value(QLatin1String(key)); !problem.isEmpty())
            found.append(QStringLiteral("%1; %2").arg(problem, consequence));
    return found;
}

void Monitoring::watchBackupAge() {
    // The first check runs at once rather than a minute later.
    checkAge();
    minute_.start();
}

void Monitoring::take(const RunRecord &record) {
    // For a backup, a Start adds one and any other event takes one away, so the count is the
    // number of backups started and not yet ended.
    if (record.operation == operationName(Operation::Backup))
        backupsRunning_ += record.event == RunRecord::Event::Start ? 1 : -1;
    // A start changes neither the metrics nor the notifications.
    if (record.event != RunRecord::Event::Outcome)
        return;
    // The operations that change what the backup folder holds, undo records included.
    static const QStringList kChangeFolder = {
        operationName(Operation::Backup),     operationName(Operation::Prune),
        operationName(Operation::StockReset), operationName(Operation::CleanUp),
        operationName(Operation::LabRestore), operationName(Operation::Undo)};
    // Outcomes of other operations leave stored_ as it was, so the folder is scanned only when its
    // contents may have changed.
    if (kChangeFolder.contains(record.operation))
        stored_ = storedBackups(settings_.backupFolder);
    writeMetrics();
    for (Notification n : policy_.take(record)) {
        // Each notification carries the trigger of the record it came from.
        n.trigger = record.trigger;
        notifier_.send(n);
    }
}

void Monitoring::finishDeliveries(std::chrono::milliseconds bound) {
    // With nothing under way there is no loop, no log line and nothing given up.
    if (!notifier_.isBusy())
        return;
    Log::write(QStringLiteral("notify: waiting up to %1 s for the notifications under way")
                   .arg(std::chrono::duration_cast<std::chrono::seconds>(bound).count()));
    // The local loop lets the deliveries make progress while it waits; it quits at the first of
    // idle or the bound.
    QEventLoop loop;
    connect(&notifier_, &Notifier::idle, &loop, &QEventLoop::quit);
    QTimer::singleShot(bound, &loop, &QEventLoop::quit);
    loop.exec();
    // This is called after either ending, so only deliveries still under way are given up; with
    // the default bound of 5000 ms the message says 5 s.
    notifier_.giveUp(
        QStringLiteral("not delivered: the console stopped before it was (waited %1 s)")
            .arg(std::chrono::duration_cast<std::chrono::seconds>(bound).count()));
}

void Monitoring::checkAge() {
    readJournalIfChanged();
    gatherArchive();
    writeMetrics();
    // A backup under way (a catch-up at the start, say) will tell its own outcome.
    if (backupsRunning_ > 0)
        return;
    // Not dated ahead, and its drill passed if one is due.
    const QDateTime now = now_();
    const std::optional<RunRecord> newest =
        history_.newestGoodBackup({now, DrillOperation::passedIfDue(settings_)});
    // The log has every outcome already, but not this.
    if (const auto n = policy_.checkAge(now, newest ? newest->time : QDateTime())) {
        Log::write(QStringLiteral("alert: %1").arg(n->subject));
        notifier_.send(*n);
    }
}

void Monitoring::gatherArchive() {
    // The flag stops a second gathering from starting, at the next minute's tick, while one is
    // still running.
    if (settings_.metricsTextfile.isEmpty() || gatheringArchive_)
        return;
    gatheringArchive_ = true;
    // The first callable does the gathering in the background; the second clears the flag, keeps
    // the facts (nullopt included) and rewrites the metrics with them.
    runInBackground<std::optional<ArchiveFacts>>(
        this, [&settings = settings_] { return gatherArchiveFacts(settings); },
        [this](std::optional<ArchiveFacts> facts) {
            gatheringArchive_ = false;
            archive_ = std::move(facts);
            writeMetrics();
        });
}

void Monitoring::writeMetrics() {
    if (settings_.metricsTextfile.isEmpty())
        return;
    // The totals are computed on the first write when no folder-changing outcome has set them yet.
    if (!stored_)
        stored_ = storedBackups(settings_.backupFolder);
    readJournalIfChanged();
    QString error;
    const bool written = writeMetricsFile(
        settings_.metricsTextfile,
        metricsText(history_, stored_, now_(),
                    {settings_.database.name, RunOwner::serverOf(settings_)}, archive_),
        &error);
    // One line per new problem, not one a minute.
    if (!written && error != lastMetricsProblem_)
        Log::write(QStringLiteral("warning: cannot write the metrics file %1: %2")
                       .arg(settings_.metricsTextfile, error));
    // Success clears the last problem, so the same error turns up in the log again if it comes
    // back later.
    lastMetricsProblem_ = written ? QString() : error;
}

void Monitoring::readJournalIfChanged() {
    const QFileInfo old(journal_.oldPath());
    const QList<QVariant> oldSeen = {old.size(), old.lastModified()};
    const qint64 size = QFileInfo(journal_.path()).size();
    // The whole journal is read again on the first call (-1), when the rotated file's size or time
    // of change differs, or when the journal shrank below what was read.
    if (journalReadUpTo_ < 0 || oldSeen != oldJournalSeen_ || size < journalReadUpTo_) {
        oldJournalSeen_ = oldSeen;
        journalReadUpTo_ = size;
        records_ = journal_.read();
    } else if (size > journalReadUpTo_) {
        QString problem;
        const int fd = StateFile::openForReading(journal_.path(), &problem);
        QFile file;
        // On a failure to open or seek, nothing changes, and the next call tries again from the
        // same offset.
        if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle) ||
            !file.seek(journalReadUpTo_))
            return;
        QByteArray added = file.readAll();
        // A line still being written is read with the next change.
        added.truncate(added.lastIndexOf('\n') + 1);
        journalReadUpTo_ += added.size();
        records_ += Journal::parse(added, journal_.path());
    } else {
        return;
    }
    // The history is rebuilt from all the records kept, filtered by the journal's owner, on both
    // the full read and the incremental one.
    history_ = RunHistory(recordsOf(records_, journal_.owner()));
}

} // namespace sc
