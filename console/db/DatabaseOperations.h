#pragma once

#include "core/Operation.h"
#include "core/Settings.h"
#include "db/WriteBatch.h"
#include "db/undo/UndoRun.h"
#include "db/undo/UndoWriter.h"

#include <optional>

#include <QObject>
#include <QThread>
#include <functional>
#include <memory>

namespace sc {

class Mod;
class Reporter;

// Runs the stock reset, the discontinued-product clean-up and the lab appointment restore on
// a thread of their own, which holds the module Mod with its connection: the window's clock
// and schedule go on during a long run. Reports reach the reporter on this object's thread.
// One operation at a time; finished() comes once per run, on this object's thread.
class DatabaseOperations : public QObject {
    Q_OBJECT
public:
    explicit DatabaseOperations(Settings::Database server, QObject *parent = nullptr);
    // A running operation stops after its current batch, which it commits.
    ~DatabaseOperations() override;

    bool isRunning() const { return running_; }
    // Why the last run failed; empty after a success.
    const QString &failure() const { return failure_; }

    // Where the stock reset, clean-up and lab restore keep their undo records, and where the
    // undo finds them; without a place they keep none. Takes effect from the next run.
    void setUndoPlace(const UndoPlace &place) { undoPlace_ = place; }
    // What the next undo undoes.
    void setUndoRequest(const UndoRequest &request) { undoRequest_ = request; }

    // Starts op: a stock reset, clean-up, lab restore or undo. The operations share one connection,
    // so while one runs another is refused (finished at once, not ok). The reporter (may be
    // null) must outlive the run.
    void run(Operation op, Reporter *reporter);

    // Called on the database thread after each commit of a batch, with the rows done; tests
    // hold an operation half-way with it. Takes effect from the next run.
    void setBetweenRows(std::function<void(int done)> hook) { betweenRows_ = std::move(hook); }
    // How often the operations commit (tests stop them between small batches). Takes effect
    // from the next run.
    void setBatchLimits(BatchLimits limits) { batchLimits_ = limits; }

signals:
    void finished(sc::Operation op, bool ok);

private:
    struct Run {
        std::function<void(int)> betweenRows;
        BatchLimits limits;
        std::optional<UndoPlace> undoPlace;
        UndoRequest undoRequest;
    };
    void work(Operation op, Reporter *target, const Run &run);

    const Settings::Database server_;
    QThread thread_;
    QObject worker_;           // lives on thread_
    std::unique_ptr<Mod> mod_; // made, used and destroyed on thread_ only
    bool running_ = false;
    QString failure_;
    std::function<void(int)> betweenRows_;
    BatchLimits batchLimits_;
    std::optional<UndoPlace> undoPlace_;
    UndoRequest undoRequest_;
};

} // namespace sc
