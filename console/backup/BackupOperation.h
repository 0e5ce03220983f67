#pragma once

#include "backup/ToolOperation.h"

#include <QString>

namespace sc {

// The backup: the dump tool writes the database into BACKUP<stamp>.sql in the backup folder.
// The dump goes to a hidden temporary file in that folder first and takes the final name only
// when the tool exited with status 0 and the dump ends with its completion line, so a file
// under the final name is always a whole dump. lblm, the backup's status line, tells the
// outcome.
class BackupOperation : public ToolOperation {
    Q_OBJECT
public:
    using ToolOperation::ToolOperation;

    // A second start within the same second (the same file name) is refused.
    void run(Reporter &reporter) override;

private:
    QString lastStamp_;
};

} // namespace sc
