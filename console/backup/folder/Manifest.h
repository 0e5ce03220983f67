#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/DatabaseFacts.h"

namespace sc {

// Whether the server wrote a binary log, and where it stood at a dump's snapshot.
struct BinaryLogPosition {
    bool enabled = false;
    QString file; // empty when the position was not recorded
    qint64 position = -1;
    QString gtid; // the GTID state at that position
};

// What the console records next to each backup, as "<backup>.manifest.json": enough to tell
// later whether the file is still the one it wrote, and what it holds.
struct Manifest {
    static constexpr int kFormat = 1;

    QString file;      // the backup's name
    qint64 size = 0;   // bytes as stored
    QString sha256;    // of the file as stored, 64 lowercase hex digits
    QDateTime started; // with the UTC offset of the moment
    QDateTime ended;
    QString tool; // the dump tool's name
    QString toolVersion;
    QString serverVersion;
    QString database;
    QStringList tables;  // the database's tables when the dump started
    QString compression; // "none", "gzip" or "zstd"
    // The last restore drill of the backup: "result" (true/false), "time", "duration_seconds",
    // "reason" (after a failure) and "rows" (table: row count); empty when none ran.
    QJsonObject verified;
    // The drill's check of the binary-log archive ("pitr_verified"): "result" (true/false),
    // "time", "reason" (after a failure), "from" (the previous backup it started from); empty
    // when none ran.
    QJsonObject pitrVerified;
    // Made where a drill follows each backup: not good until a drill passed ("drill_due").
    bool drillDue = false;
    // The server's accounts, roles and grants, kept in a file beside the backup ("accounts":
    // its name, its size and SHA-256 as stored), or why they could not be kept ("accounts":
    // "failure", no file then). None of them in manifests of backups made without.
    QString accountsFile;
    qint64 accountsSize = 0;
    QString accountsSha256;
    QString accountsFailure;

    // The fields below are absent in manifests of older backups.
    // What the database held when the dump started ("objects").
    std::optional<DatabaseObjects> objects;
    bool historyDumped = false; // the versioned tables' history rows are in the dump
    // How the dump read the database ("consistency"): "snapshot" (one transaction) or "lock"
    // (its tables locked), and the tables without transactions that made it lock.
    QString consistency;
    QStringList lockedBy;
    // Where the server's binary log stood at the dump's snapshot ("binary_log").
    std::optional<BinaryLogPosition> binaryLog;

    // A drill ran on the backup and failed: it does not count as good.
    bool drillFailed() const;
    // The last drill of the backup passed.
    bool drillPassed() const;
    // Its drill is due and has no result: not drilled.
    bool awaitsDrill() const;

    QByteArray toJson() const;
    // Writes "<file>.manifest.json" into folder with the given mode, whatever the umask: to a
    // hidden temporary name first, on disk, then renamed (never over an existing manifest).
    bool writeInto(const QString &folder, int fileMode, QString *error) const;
    // The same, but takes the place of the manifest there in one step: a reader sees the old
    // manifest or the new one, never a part.
    bool replaceIn(const QString &folder, int fileMode, QString *error) const;

private:
    bool write(const QString &folder, int fileMode, bool replace, QString *error) const;
};

} // namespace sc
