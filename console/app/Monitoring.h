#pragma once

#include "core/Journal.h"
#include "core/RunHistory.h"
#include "core/RunRecord.h"
#include "core/Settings.h"
#include "core/TimeSource.h"
#include "monitor/MetricsText.h"
#include "monitor/NotificationPolicy.h"
#include "monitor/Notifier.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <chrono>
#include <optional>

namespace sc {

class Operations;

// What a person and a monitoring system hear of the operations: after each outcome the
// metrics file is rewritten and the notifications it calls for are sent; once a minute the
// age of the newest good backup is checked (and the metrics file's age gauge renewed). The
// metrics are of the journal, read again whenever it changed, so that they include the runs of
// a --run beside this console; the notifications are of this console's own runs.
class Monitoring : public QObject {
    Q_OBJECT
public:
    // Made after the journal's connection to operations: the journal has each record by the
    // time it is taken here.
    Monitoring(const Settings &settings, Operations &operations, TimeSource now,
               DeliveryLimits limits = {}, QObject *parent = nullptr);

    // The wrong notify and metrics settings, each with what is off because of it.
    static QStringList settingProblems(const Settings &settings);

    // Starts the age check, now and then once a minute (not for a single --run); skipped while
    // a backup runs.
    void watchBackupAge();
    // Whether a notification is still on its way.
    bool isBusy() const { return notifier_.isBusy(); }

    Notifier &notifier() { return notifier_; }

    // How long a console that is stopping waits for the notifications under way: long enough
    // for a mail command or a webhook that answers, short enough for a service manager's stop.
    static constexpr std::chrono::milliseconds kStopWait{5000};
    // Waits, with its own event loop, at most bound for the notifications under way; those still
    // under way then are given up: logged and journaled as undelivered.
    void finishDeliveries(std::chrono::milliseconds bound = kStopWait);

public slots:
    void take(const sc::RunRecord &record);
    void checkAge();

private:
    void writeMetrics();
    // The archive's facts for the metrics, in the background (the server is asked).
    void gatherArchive();
    // The journal's new lines added to history_; the whole journal read again when it was
    // rotated (a full read of 10 MB takes the better part of a second).
    void readJournalIfChanged();

    const Settings &settings_;
    Journal journal_;
    TimeSource now_;
    QList<RunRecord> records_;
    std::optional<ArchiveFacts> archive_;
    bool gatheringArchive_ = false;
    RunHistory history_{{}};
    qint64 journalReadUpTo_ = -1;    // bytes of the journal in records_; -1: none read
    QList<QVariant> oldJournalSeen_; // size and time of change of the rotated file
    NotificationPolicy policy_;
    Notifier notifier_;
    std::optional<StoredBackupTotals> stored_;
    QString lastMetricsProblem_;
    int backupsRunning_ = 0;
    QTimer minute_;
};

} // namespace sc
