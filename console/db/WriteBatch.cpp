#include "db/WriteBatch.h"

#include "core/Reporter.h"
#include "db/Connection.h"
#include "db/DatabaseError.h"

#include <utility>

namespace sc {

WriteBatch::WriteBatch(Connection &connection, bool transactional, BatchLimits limits,
                       Reporter &reporter, QString what, int total)
    : connection_(connection), transactional_(transactional), limits_(limits), reporter_(reporter),
      what_(std::move(what)), total_(total) {
    begin();
}

void WriteBatch::begin() {
    if (transactional_) {
        connection_.BeginTrans();
        open_ = true;
    }
    sinceCommit_.start();
}

void WriteBatch::commit() {
    if (guard_) {
        try {
            guard_->beforeCommit();
        } catch (const DatabaseError &) {
            pending_ = 0;
            if (std::exchange(open_, false))
                rollBack();
            throw;
        }
    }
    if (open_) {
        open_ = false;
        try {
            connection_.CommitTrans();
        } catch (const DatabaseError &error) {
            // The server rolls back what it did not commit; but with the connection lost the
            // commit may have been carried out unconfirmed.
            if (error.isClientError())
                inDoubt_ = pending_;
            pending_ = 0;
            if (guard_)
                guard_->commitFailed(error.isClientError());
            throw;
        }
    }
    committed_ += pending_;
    pending_ = 0;
}

void WriteBatch::rollBack() {
    try {
        connection_.RollbackTrans();
    } catch (const DatabaseError &) {
        // The connection is lost: the server rolls the batch back on its own.
    }
}

void WriteBatch::written(int count) {
    pending_ += count;
    if (pending_ < limits_.rows && sinceCommit_.elapsed() < limits_.interval.count())
        return;
    try {
        commit();
        // A stop that the report raises (the console closing) finds nothing left to commit.
        reporter_.progress(what_, committed_, total_);
        if (committed_ < total_)
            begin();
    } catch (DatabaseError &error) {
        stop(error, 0);
        throw;
    }
}

void WriteBatch::finish() {
    if (pending_ == 0 && committed_ == total_)
        return; // the last batch was committed and reported
    try {
        commit();
        reporter_.progress(what_, committed_, total_);
    } catch (DatabaseError &error) {
        stop(error, 0);
        throw;
    }
}

void WriteBatch::stop(DatabaseError &error, int row) {
    try {
        commit();
    } catch (const DatabaseError &) {
        // The connection is lost: error already says why.
    }
    error.setRow(row, total_);
    error.setWritten(committed_);
    error.setInDoubt(inDoubt_);
}

} // namespace sc
