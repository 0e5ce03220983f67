#pragma once

#include "core/RunRecord.h"

#include <QDateTime>
#include <QMap>
#include <QString>

namespace sc {

// What the outcomes of one operation add up to.
struct OperationSummary {
    QDateTime lastAttempt; // when the last run started
    QDateTime lastSuccess; // when the last successful run ended; invalid: none
    bool lastOk = false;
    qint64 lastDurationMs = -1; // -1: not known
    qint64 succeeded = 0;
    qint64 failed = 0;
};

// The outcomes seen so far (the journal's, then each new one), by operation name.
class RunSummary {
public:
    // Starts are ignored: an outcome says when its run started through its duration.
    void add(const RunRecord &record);

    const QMap<QString, OperationSummary> &operations() const { return operations_; }
    // When the newest successful backup ended; invalid when there is none.
    QDateTime newestGoodBackup() const;
    // The file size of the newest successful backup; -1 when not known.
    qint64 lastBackupSize() const { return lastBackupSize_; }

private:
    QMap<QString, OperationSummary> operations_;
    qint64 lastBackupSize_ = -1;
};

} // namespace sc
