#pragma once

#include "app/MaintenanceOperations.h"
#include "app/Monitoring.h"
#include "backup/binlog/BinlogArchiver.h"
#include "core/ConsoleClock.h"
#include "core/Settings.h"

#include <QObject>
#include <functional>
#include <optional>

namespace sc {

class Reporter;

// What runs the operations, the same for the window, --headless and --run: the operations,
// the journal writer and the monitoring, built in the order of the members below: the
// monitoring reads the journal, so each record must be in it before the monitoring takes it.
//
// Every operation's start and outcome go through MaintenanceOperations::run and ::conclude,
// which also take and release the operation's lock; each record then goes to the journal, then
// to the monitoring (the metrics file rewritten, the notifications the outcome calls for).
// The chain of a backup:
//   1. leftovers of dead runs removed, the free space checked: a prune first when it is short;
//   2. the dump, with its manifest; when no drill follows, the prune after it;
//   3. the backup's outcome: journal, then metrics and notifications;
//   4. when drills run, the drill of the new backup (after the one under way, if any);
//   5. the prune with the drill's verdict (not a run of its own), when retention is on;
//   6. the drill's outcome: journal, then metrics and notifications;
//   7. when offsite/remote is set and the drill passed (or no drill follows), the off-site
//      copy of what the remote lacks (each file an "offsite-copy" outcome record), then the
//      remote's retention; the copy's outcome: journal, then metrics and notifications.
class ConsoleRun : public QObject {
public:
    // The reporter may be given later, to the operations (the window is built after them).
    ConsoleRun(const Settings &settings, Reporter *reporter);

    MaintenanceOperations &operations() { return operations_; }
    Monitoring &monitoring() { return monitoring_; }

    // What the window and --headless do: catch up the scheduled runs the journal says were
    // missed (now and after each jump of clock), drill the backups that have no drill result,
    // watch the age of the newest good backup, copy off site what is not yet copied, and keep
    // the binary-log archive (its gaps journaled and notified as outcomes of "archive").
    void startUnattended(const ConsoleClock &clock);
    // Runs the event loop until it quits; then waits, bounded, for the notifications under way.
    int exec();
    // One run of op for the command line: done(ok) follows once what op starts has ended (a
    // backup's drill and the prune after it, the drills a verify starts) and its
    // notifications have gone out. A backup is ok only when its drill is too.
    void runOnce(Operation op, std::function<void(bool ok)> done);

private:
    // Writes each record of the operations to the journal; a record that cannot be written is
    // a log line, never a stop.
    class JournalWriter {
    public:
        JournalWriter(Operations &operations, const Settings &settings);
    };
    // Runs, with the trigger "catch-up", the scheduled runs that were missed: at the start
    // (jumpedFrom empty) or after the clock jumped forward from jumpedFrom.
    void catchUp(std::optional<QDateTime> jumpedFrom);
    // The off-site copy of what the remote lacks, now and every offsite/archive_delay: the
    // archive files closed since, and what failed while the remote was away.
    void copyOffsiteNowAndThen();

    const Settings &settings_;
    MaintenanceOperations operations_;
    JournalWriter journal_;
    Monitoring monitoring_;
    BinlogArchiver archiver_;
};

} // namespace sc
