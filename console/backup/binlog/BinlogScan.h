#pragma once

#include "backup/binlog/Gtid.h"

#include <QList>
#include <QString>
#include <optional>

class QIODevice;

namespace sc {

// One transaction of a binary-log file: its GTID, where its GTID event starts, and its time:
// the latest event time of its events (seconds since the epoch, UTC; the server stamps events
// to the second), near its commit.
struct BinlogTransaction {
    Gtid gtid;
    qint64 offset = 0;
    qint64 time = 0;
};

// What a binary-log file holds, read from its events' headers, GTID events and GTID-list event
// (the server's file format, version 4).
struct BinlogSummary {
    bool hasGtidList = false; // a file cut short may end before it
    GtidState start;          // the GTID-list event at its start: the state before its transactions
    GtidState end;            // the state after its last transaction
    QList<BinlogTransaction> transactions;
    qint64 wholeBytes = 0; // up to the end of its last whole event
    qint64 firstTime = 0;  // of its first event; 0: none
    qint64 lastTime = 0;   // of its last whole event
    bool closed = false;   // it ends with the event that closes a file (rotate or stop)
};

// Reads a binary-log file from its start. A last event cut short (a file still being written)
// ends the reading without error; nothing, with why in error, when the data is not a binary
// log: no magic number, no GTID list among its first events (a file cut before them has an empty
// start), an event shorter than its header, a GTID event shorter than a GTID.
std::optional<BinlogSummary> scanBinlog(QIODevice &in, QString *error);
std::optional<BinlogSummary> scanBinlogFile(const QString &path, QString *error);

} // namespace sc
