#pragma once

#include "backup/ToolOperation.h"

namespace sc {

// The check and repair: the check tool checks every database of the server and repairs the
// damaged tables, its output live in a window of its own that closes itself after a success
// and stays open after a failure. The run is judged from the tool's exit status and from its
// report: a table still in error is a failure. lbli, the repair's status line, tells the
// outcome.
class RepairOperation : public ToolOperation {
    Q_OBJECT
public:
    using ToolOperation::ToolOperation;

    void run(Reporter &reporter) override;
};

} // namespace sc
