#pragma once

#include "core/HealthCheck.h"
#include "core/RunHistory.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace sc {

// The backups in the backup folder.
struct StoredBackupTotals {
    qint64 count = 0;
    qint64 bytes = 0;
    // The undo records in its undo folder, and those of them not undone.
    qint64 undoRecords = 0;
    qint64 undoRecordsNotUndone = 0;
};

// Whose metrics they are: every series carries these as its labels database and server, so
// that one Prometheus tells the consoles of one host apart. Empty: no such labels.
struct MetricsSource {
    QString database; // database/name
    QString server;   // host:port, or the socket
};

// The Prometheus text exposition of the journal's outcomes, for the node exporter's textfile
// collector: per operation the last attempt and success (Unix seconds), whether the last run
// succeeded, its duration, and the runs by outcome; the size of the last successful backup,
// the age at now of the newest good backup; the backups and the undo records in the folder when
// known. A value that is not known is left out rather than written as 0, so that an alert can tell
// "never" from "long ago".
//
// With the archive's facts: its lag, its restorable window and whether a gap breaks it.
QString metricsText(const RunHistory &history, const std::optional<StoredBackupTotals> &stored,
                    const QDateTime &now, const MetricsSource &source = {},
                    const std::optional<ArchiveFacts> &archive = std::nullopt);

} // namespace sc
