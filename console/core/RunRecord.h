#pragma once

#include <QDateTime>
#include <QString>

namespace sc {

// One line of the run journal: an operation's start or its outcome. The journal, the metrics,
// the health check and the notifications all read these.
struct RunRecord {
    enum class Event { Start, Outcome };
    // What started the run.
    enum class Trigger { Schedule, Button, CommandLine, CatchUp };

    QDateTime time;
    QString operation; // operationName(): "backup", "drill", "stock-reset", ...
    Trigger trigger = Trigger::CommandLine;
    Event event = Event::Start;
    bool ok = false;        // outcomes only
    QString reason;         // why an outcome failed; empty after a success
    qint64 durationMs = -1; // outcomes only; -1: not known
    QString file;           // the backup or report the run wrote or read; empty for none
    qint64 size = -1;       // of file in bytes; -1: not known
    qint64 retries = 0;     // outcomes: how often the run started its tool over
    // Whose run it was (see RunOwner); empty in records written before records named it.
    QString database;
    QString folder;
};

} // namespace sc
