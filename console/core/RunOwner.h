#pragma once

#include "core/RunRecord.h"

#include <QList>
#include <QString>

namespace sc {

struct Settings;

// Whose runs a journal record tells of: the database (its server and name) and the backup
// folder of one settings file. Every record the console writes carries them, and what it reads
// back of a journal is only its own, so that two settings files can never vouch for each
// other's backups, even with one journal shared by hand.
struct RunOwner {
    QString database; // "127.0.0.1:3306/hospital", "/run/mysqld/mysqld.sock/hospital"
    QString folder;   // the backup folder, absolute; empty when not set

    static RunOwner of(const Settings &settings);
    // The server of the settings as records and metrics name it: host:port, or the socket.
    static QString serverOf(const Settings &settings);

    // Nobody in particular: reads every record, stamps none (tests, tools).
    bool isEmpty() const { return database.isEmpty(); }
    void stamp(RunRecord &record) const;
    // Whether record names this owner; a record written before records carried an owner
    // names nobody.
    bool owns(const RunRecord &record) const;
};

// The records of owner. A record that names nobody (written before records named their owner)
// counts only while no record names another owner, and unless it names a file outside the
// owner's backup folder: a journal that only one settings file has written is read as before.
QList<RunRecord> recordsOf(const QList<RunRecord> &records, const RunOwner &owner);

} // namespace sc
