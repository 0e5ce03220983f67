#pragma once

#include "core/Operation.h"

#include <QList>
#include <QStringList>

namespace sc::test {

// Operations that only record what was asked of them and succeed at once.
class RecordingOperations : public Operations {
public:
    QList<Operation> runs;
    QList<RunRecord::Trigger> triggers;
    void run(Operation op, RunRecord::Trigger trigger) override {
        triggers.append(trigger);
        runs.append(op);
        emit finished(op, true);
    }
    QStringList undone; // the ids runUndo was given
    void runUndo(const QString &id, RunRecord::Trigger trigger) override {
        undone.append(id);
        run(Operation::Undo, trigger);
    }
};

} // namespace sc::test
