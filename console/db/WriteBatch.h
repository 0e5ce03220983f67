#pragma once

#include <QElapsedTimer>
#include <QString>
#include <chrono>

namespace sc {

class Connection;
class DatabaseError;
class Reporter;

// How often the writes of a long operation are committed.
struct BatchLimits {
    int rows = 1000;
    std::chrono::milliseconds interval{250};
};

// What must be made durable before a batch's writes are committed (the undo record of its rows).
class CommitGuard {
public:
    virtual ~CommitGuard() = default;
    // Before each commit; a DatabaseError rolls the batch back and stops the operation.
    virtual void beforeCommit() = 0;
    // The commit failed: the server undid the batch, or (inDoubt, the connection was lost
    // during the commit) it may have carried it out unconfirmed.
    virtual void commitFailed(bool inDoubt) = 0;
};

// Groups the writes of an operation that walks rows into transactions, committed at the
// latest after limits.rows rows or limits.interval, so that a long run costs few commits and
// its progress stays live. Progress is reported after each commit, with the rows committed:
// what the user is told is done is in the tables. Where the tables keep no transactions
// (MyISAM) each statement takes effect on its own and every written row counts at once.
class WriteBatch {
public:
    WriteBatch(Connection &connection, bool transactional, BatchLimits limits, Reporter &reporter,
               QString what, int total);

    // The statements of count more rows have been carried out. A failing commit, or a stop
    // that the progress report raises, is passed on as from stop(error, 0).
    void written(int count);
    // Commits the last batch; the progress reaches total. Fails as written() does.
    void finish();
    // The operation stops with error at row (1-based; 0 when not at a row): the rows before
    // are committed first where the connection still allows it, and error records the row and
    // the rows that stay written.
    void stop(DatabaseError &error, int row);

    int committed() const { return committed_; }
    // Called before and after each commit from now on; null: none.
    void setGuard(CommitGuard *guard) { guard_ = guard; }

private:
    void begin();
    void commit();
    void rollBack();

    Connection &connection_;
    const bool transactional_;
    const BatchLimits limits_;
    Reporter &reporter_;
    const QString what_;
    const int total_;
    int pending_ = 0;
    int committed_ = 0;
    int inDoubt_ = 0;
    bool open_ = false;
    CommitGuard *guard_ = nullptr;
    QElapsedTimer sinceCommit_;
};

} // namespace sc
