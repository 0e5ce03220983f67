#pragma once

#include "core/Journal.h"

#include <QString>

namespace sc {

struct Settings;

// The journal that every settings file shared before each had a state folder of its own
// (Settings::sharedJournalFile). The first settings file whose records it holds takes it over
// into its own folder; any other leaves it where it is.

// Whether the shared journal holds settings' runs: its records name their owner or nobody,
// and the backups it names lie in their backup folder (at least one does). Otherwise why not.
bool sharedJournalIsOf(const Settings &settings, QString *whyNot);

// When settings use the default journal, have none yet and the shared one is theirs, moves it
// (and its rotated file) into their state folder. What it did, or why it left the shared
// journal alone, goes to the log.
void adoptSharedJournal(const Settings &settings);

// The journal whose records are settings' runs: their own, or, until a console of theirs has
// taken it over, the shared one when it is theirs (for --run status, which writes nothing).
Journal journalOf(const Settings &settings);

} // namespace sc
