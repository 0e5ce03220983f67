#pragma once

#include "core/Digest.h"
#include "db/WriteBatch.h"
#include "db/undo/UndoRecord.h"

#include <QByteArray>
#include <QString>

namespace sc {

// Where the undo records of a console go, and whether a run may go on without one.
struct UndoPlace {
    QString folder; // <backup folder>/undo; empty: no backup folder is set
    int fileMode = 0600;
    bool required = true;
    QString server; // host:port or the socket, as the record names it
};

// The undo record of one run while it is written: a hidden part file in the undo folder,
// renamed to its final name when the run ends. The rows of a batch are staged while the
// batch's transaction reads them, written and fsynced before the batch commits, and taken out
// again when the server undid the batch; so the record always holds exactly the rows that were
// committed (and those whose commit the server did not confirm, which it counts). Where the
// tables keep no transactions, each row's values are written before its statements run.
//
// When the record cannot be written, a required record stops the run with the reason as a
// DatabaseError (before its first statement, or before the batch that could not be recorded
// commits); otherwise the failure is logged as a warning and the run goes on without a record.
class UndoWriter : public CommitGuard {
public:
    // Begins the record of record.operation on record.database with its sections declared;
    // immediate: the tables keep no transactions. Fails as said above.
    UndoWriter(const UndoPlace &place, UndoRecord record, bool immediate);
    // A record not finished (a run stopped) is finished here with what it holds.
    ~UndoWriter() override;
    UndoWriter(const UndoWriter &) = delete;
    UndoWriter &operator=(const UndoWriter &) = delete;

    // The previous values of a row about to be changed, or the values of a row inserted.
    void stage(int section, const QVariantList &values);
    // The same as a line of the record, without its newline (see UndoRecord::rowLine).
    void stageLine(const QByteArray &line);

    // Makes the part file a killed run left in folder an undo record marked interrupted, so
    // that the rows of its committed batches can be put back; a part a live run holds (locked
    // from before it takes its name) is left alone. One log line per part.
    static void sealKilledRuns(const QString &folder);

    void beforeCommit() override;
    void commitFailed(bool inDoubt) override;

    // Closes the record: its last line, fsynced, renamed to its final name. A run that changed
    // no row leaves no record. The record's id, empty when none was made; a failure is a
    // DatabaseError when the record is required, else a warning in the log.
    QString finish();

private:
    void writeStaged();
    // The record cannot be begun: nothing of it stays.
    void fail(const QString &reason);
    // Stops the run with text when the record is required, else logs it.
    void refuse(const QString &text);
    // The record closed; what went wrong, else empty.
    QString seal();
    void finishQuietly();
    void close();

    UndoPlace place_;
    UndoRecord record_;
    bool immediate_;
    int fd_ = -1;
    QString part_;
    QString final_;
    QByteArray staged_;
    qsizetype stagedRows_ = 0;
    qsizetype rows_ = 0;
    qint64 batchStart_ = 0; // the file's size before the rows of the latest batch
    qsizetype rowsBeforeBatch_ = 0;
    QString finished_; // the id once the record is complete
    Digest sha_;       // of what the file holds
};

} // namespace sc
