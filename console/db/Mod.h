#pragma once

#include "core/Settings.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "db/WriteBatch.h"
#include "db/undo/UndoWriter.h"

#include <optional>

namespace sc {

class Reporter;

// The module that owns the database connection of the operations and their shared
// recordset. Each operation calls ConnectServer first and closes cnHospital at its end; one
// that stopped half-way leaves it open for the next ConnectServer to reopen. Used on one
// thread only (the one that runs the database operations).
class Mod {
public:
    // server is read at every connect: where the database is, and as whom to log in.
    explicit Mod(Settings::Database server) : server(std::move(server)) {}

    // Opens cnHospital and gives rsShared a fresh recordset. Returns false when the server
    // cannot be reached: the user has then been told "You are Not Connected To the Server",
    // and the operation must stop. When an earlier operation left cnHospital open, it is
    // closed and reopened without that message; a failure there throws DatabaseError.
    bool ConnectServer(Reporter &reporter);

    Settings::Database server;
    Connection cnHospital;
    Recordset rsShared;
    // How often the operations that walk rows commit their writes.
    BatchLimits batchLimits;
    // Where the operations that change the hospital's data keep their undo records; none:
    // they keep none.
    std::optional<UndoPlace> undo;
};

} // namespace sc
