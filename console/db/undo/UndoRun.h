#pragma once

#include <QString>

namespace sc {

class Mod;
class Reporter;

inline constexpr char kUndoTitle[] = "Undo";

// What --run undo asks.
struct UndoRequest {
    QString id;          // empty: the newest record not yet undone
    bool dryRun = false; // only say what would be done
    bool force = false;  // restore rows that changed since the operation too
};

// Puts back what the run of an undo record changed, in one transaction: previous values back
// into the rows it updated, the rows it deleted inserted again, the rows it inserted deleted. A
// row that changed since (its values are not those the run wrote, nor those before it) is left
// as it is and named with its key, unless request.force. A row already as before counts as
// restored. The outcome goes to the reporter as a message; the record is marked undone and is
// never undone again. Returns false when the server could not be reached; a record that is
// missing, damaged, of another database or already undone, and any failure of the server,
// throw DatabaseError before anything is changed.
bool undoRecord(Mod &mod, Reporter &reporter, const UndoRequest &request);

// The records in the undo folder, newest last, one line each: id, operation, start, rows, and
// whether undone (or why it cannot be read).
QString listUndoRecords(const QString &folder);

} // namespace sc
