#pragma once

#include "core/OwnedFd.h"

#include <QString>

namespace sc {

// A pipe to or from a child process: both ends close on exec (the child gets its end by
// dup2, and no other child inherits one), and it holds 1 MB where the system allows, so that
// its writer and its reader take turns less often.
struct ChildPipe {
    // The size asked for: the most an unprivileged process may ask by default.
    static constexpr int kBytes = 1 << 20;

    OwnedFd read;
    OwnedFd write;

    // Empty ends, with the reason in error, when the system has no pipe to give.
    static ChildPipe make(QString *error);
};

} // namespace sc
