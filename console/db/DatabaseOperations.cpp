/*
 * Runs the four database operations on a worker thread, each picked from a table that pairs an
 * Operation with its title and function. run refuses a second start while one is in flight,
 * snapshots the current settings into a Run and queues work onto the worker object. work makes Mod
 * on first use, runs the operation, turns a DatabaseError into a stop message, and queues the
 * result back so that running_, failure_ and finished are handled on this object's thread. The
 * destructor queues Mod's destruction behind any running operation and waits for the thread.
 */
#include "db/DatabaseOperations.h"

#include "core/Log.h"
#include "db/DatabaseError.h"
#include "db/LabRestore.h"
#include "db/Mod.h"
#include "db/QueuedReporter.h"
#include "db/StockOperations.h"

#include <QMetaObject>
#include <array>

namespace sc {

namespace {

struct DatabaseOperation {
    Operation op;
    const char *title;
    // The undo request is passed to all four; only the undo uses it.
    bool (*run)(Mod &mod, Reporter &reporter, const UndoRequest &request);
};

constexpr std::array<DatabaseOperation, 4> kOperations = {{
    {Operation::StockReset, kStockResetTitle,
     [](Mod &mod, Reporter &reporter, const UndoRequest &) { return stockReset(mod, reporter); }},
    {Operation::CleanUp, kCleanUpTitle,
     [](Mod &mod, Reporter &reporter, const UndoRequest &) {
         return cleanUpDiscontinued(mod, reporter);
     }},
    {Operation::LabRestore, kLabRestoreTitle,
     [](Mod &mod, Reporter &reporter, const UndoRequest &) {
         return restoreLabAppointments(mod, reporter);
     }},
    {Operation::Undo, kUndoTitle, undoRecord},
}};

// A linear search over the four entries; it gives null when op has no entry, which run asserts
// against.
const DatabaseOperation *find(Operation op) {
    for (const DatabaseOperation &candidate : kOperations)
        if (candidate.op == op)
            return &candidate;
    return nullptr;
}

// Says that the run stopped, where, why, and how many rows stay written: nothing in it reads
// as the end of the work.
QString stopMessage(const DatabaseOperation &operation, const DatabaseError &error) {
    const QString title = QString::fromLatin1(operation.title);
    // Row 0 means the failure came outside the rows, so no position is given; with row 120, total
    // 500 and written 100, the text reads "<title> stopped at row 120 of 500: <error>; 100 of 500
    // rows were written".
    QString text = error.row() == 0 ? QStringLiteral("%1 stopped: %2").arg(title, error.text())
                                    : QStringLiteral("%1 stopped at row %2 of %3: %4")
                                          .arg(title)
                                          .arg(error.row())
                                          .arg(error.total())
                                          .arg(error.text());
    // written stays -1 for operations that do not count written rows, and then no count is given.
    if (error.written() >= 0)
        text +=
            QStringLiteral("; %1 of %2 rows were written").arg(error.written()).arg(error.total());
    if (error.inDoubt() > 0)
        text += QStringLiteral(", and perhaps the %1 rows after them, whose commit the server did "
                               "not confirm before the connection was lost")
                    .arg(error.inDoubt());
    return text;
}

} // namespace

DatabaseOperations::DatabaseOperations(Settings::Database server, QObject *parent)
    : QObject(parent), server_(std::move(server)) {
    thread_.setObjectName(QStringLiteral("database"));
    worker_.moveToThread(&thread_);
}

DatabaseOperations::~DatabaseOperations() {
    if (!thread_.isRunning())
        return;
    // Interruption is requested before the queued stop so that the running operation can see it;
    // the lambda runs only after that operation returns, and it resets mod_ on thread_.
    thread_.requestInterruption();
    // Queued behind a running operation; Mod's connection is closed on the thread that made it.
    QMetaObject::invokeMethod(
        &worker_,
        [this] {
            mod_.reset();
            thread_.quit();
        },
        Qt::QueuedConnection);
    thread_.wait();
}

void DatabaseOperations::run(Operation op, Reporter *reporter) {
    Q_ASSERT(find(op));
    // The refusal emits finished at once, from inside run, before returning.
    if (running_) {
        Log::write(QStringLiteral("%1: not started: a database operation is still running")
                       .arg(operationName(op)));
        failure_ = QStringLiteral("a database operation is still running");
        if (reporter)
            reporter->notice(QStringLiteral("A database operation is still running."));
        emit finished(op, false);
        return;
    }
    running_ = true;
    // The thread starts on the first run and keeps running between runs.
    if (!thread_.isRunning())
        thread_.start();
    QMetaObject::invokeMethod(
        &worker_,
        [this, op, reporter, run = Run{betweenRows_, batchLimits_, undoPlace_, undoRequest_}] {
            work(op, reporter, run);
        },
        Qt::QueuedConnection);
}

void DatabaseOperations::work(Operation op, Reporter *target, const Run &run) {
    const DatabaseOperation &operation = *find(op);
    const QString name = operationName(op);
    QueuedReporter reporter(target, this, run.betweenRows);
    // Mod, with its connection, is made on the first run and kept for later ones.
    if (!mod_)
        mod_ = std::make_unique<Mod>(server_);
    mod_->batchLimits = run.limits;
    mod_->undo = run.undoPlace;
    Log::write(name + QStringLiteral(": started"));
    bool ok = false;
    QString failure;
    try {
        ok = operation.run(*mod_, reporter, run.undoRequest);
        if (!ok)
            failure = QStringLiteral("not connected");
        Log::write(name + QStringLiteral(": ") + (ok ? QStringLiteral("done") : failure));
    } catch (const DatabaseError &error) {
        const QString text = stopMessage(operation, error);
        failure = text;
        Log::write(name + QStringLiteral(": ") + text);
        reporter.progressStopped(QString::fromLatin1(operation.title));
        reporter.message(text);
    }
    // Queued to this object's thread, so running_ and failure_ are only ever changed there.
    QMetaObject::invokeMethod(
        this,
        [this, op, ok, failure] {
            running_ = false;
            failure_ = failure;
            emit finished(op, ok);
        },
        Qt::QueuedConnection);
}

} // namespace sc
