#pragma once

#include "core/Operation.h"

#include <QList>

namespace sc::test {

// Operations that only record what was asked of them and succeed at once.
class RecordingOperations : public Operations {
public:
    QList<Operation> runs;
    void run(Operation op) override {
        runs.append(op);
        emit finished(op, true);
    }
};

} // namespace sc::test
