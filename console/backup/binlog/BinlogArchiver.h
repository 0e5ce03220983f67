#pragma once

#include "backup/binlog/ArchiveIndex.h"
#include "backup/tool/ToolRun.h"
#include "core/RunRecord.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <optional>

namespace sc {

struct Settings;

// The binary-log archive kept while the console runs: a supervised mariadb-binlog stream of
// the server's binary log into "<backup folder>/binlog/" (ArchiveFolder), a byte-identical copy
// of each server file, through the private option file and dying with the console.
//
// Each start and each restart asks the server for its files, then streams from the file the
// archive stopped in (the stream rewrites it from its start), else the first after the last
// closed one, else (an empty archive) the file of the newest backup's binary-log position, else
// the server's current file. A file the server purged before it was archived leaves the
// archive short: the stream starts with the server's oldest later file, and the chain check
// tells the gap. Once the stream has moved past a file, the file is closed: written to disk
// (fsync), given backup/file_mode, listed in the index with its size, SHA-256 and GTID states,
// and its start checked against the end of the file before it (the GTID chain); so is the
// first file of every resume. A stream that ends is started again after a pause of 1 s,
// doubling up to 60 s while it keeps failing; one log line when it fails, one when it runs
// again.
class BinlogArchiver : public QObject {
    Q_OBJECT
public:
    explicit BinlogArchiver(const Settings &settings, QObject *parent = nullptr);
    ~BinlogArchiver() override;

    // Starts archiving when pitr/archive says so (auto: when the server writes a binary log).
    void start();

    // "<backup folder>/binlog".
    static QString folderOf(const Settings &settings);

signals:
    // A gap found in the chain (ok false, the reason), or the stream could not be kept: for
    // the journal and the notifications, as the outcome of the operation "archive".
    void recorded(const sc::RunRecord &record);

private:
    struct ServerLog {
        bool enabled = false;
        QString basename; // @@log_bin_basename
        QStringList files;
    };
    void askServer();
    void serverAnswered(const ToolRun::Outcome &outcome);
    // Why the archive cannot be kept in its folder for this server; empty when it can.
    QString folderProblem(const ServerLog &log) const;
    void startStream(const ServerLog &log);
    QString resumeFile(const ServerLog &log);
    void streamEnded(const ToolRun::Outcome &outcome);
    void retryLater(const QString &why);
    void poll();
    void close(const QString &name);
    void closed(const QString &name, const std::optional<ArchivedFile> &file,
                const QString &problem);
    void checkLink(const QString &previous, const GtidState &ended, const QString &name,
                   const GtidState &started);
    void report(bool ok, const QString &reason);

    const Settings &settings_;
    const QString folder_;
    ArchiveIndex index_;
    QPointer<ToolRun> stream_;
    QTimer poll_;
    QTimer retry_;
    QTimer steady_;
    int pauseSeconds_ = 0;
    bool failing_ = false;
    bool closing_ = false;
    QString lastProblem_; // of the last file that could not be closed
    QString checkedOpen_; // the open file whose start was checked against the chain
};

} // namespace sc
