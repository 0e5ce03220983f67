#pragma once

#include "core/RunRecord.h"

#include <QObject>
#include <QString>
#include <optional>

namespace sc {

// The console's maintenance operations.
enum class Operation {
    Backup,
    Repair,
    StockReset,
    CleanUp,
    LabRestore,
    Prune,
    Verify,
    Drill,
    Restore,
    Undo,
    Offsite,       // copies to the remote what it has no record of
    OffsiteVerify, // re-checks every off-site copy
    OffsiteFetch,  // brings a backup back from the remote
    OffsitePrune   // the remote's retention on its own
};

// The name used on the command line and in the log ("backup", "stock-reset", ...).
QString operationName(Operation op);
std::optional<Operation> operationFromName(const QString &name);

// What the schedule, the buttons and the command line call. An operation may end before
// run() returns or later (the tools run in their own processes); either way finished() is
// emitted exactly once per run, with the outcome.
class Operations : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // trigger: what started the run, for its journal records.
    virtual void run(Operation op, RunRecord::Trigger trigger) = 0;
    // Runs Operation::Undo on the undo record id (see UndoFiles), the one its user was asked
    // about.
    virtual void runUndo(const QString &id, RunRecord::Trigger trigger) = 0;

signals:
    void finished(sc::Operation op, bool ok);
    // Each start and each outcome, with what the journal keeps of it.
    void recorded(const sc::RunRecord &record);
};

} // namespace sc
