#pragma once

#include "core/Operation.h"

#include <QList>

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
};

} // namespace sc::test
