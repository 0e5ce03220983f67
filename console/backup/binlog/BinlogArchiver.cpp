/*
 * Keeps a raw mariadb-binlog stream of the server's binary log running into the archive folder and
 * lists each finished file in the archive index. start() loads the index and asks the server for
 * its log settings and files; serverAnswered checks the answer, and startStream picks the file to
 * resume from. A 250 ms poll finds files the index does not list, checks the open file's start
 * against the chain, and closes finished files one at a time in the background. When the stream
 * ends, retryLater schedules askServer again after a doubling pause, and steady_ clears the
 * failing state once a stream has run for 5 s.
 */
#include "backup/binlog/BinlogArchiver.h"

#include "backup/binlog/ArchiveChain.h"
#include "backup/binlog/ArchivedFileDescription.h"
#include "backup/binlog/BinlogScan.h"
#include "backup/folder/BackupFiles.h"
#include "backup/folder/StoredBackups.h"
#include "core/Background.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "core/StateFile.h"
#include "core/TimeSource.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <sys/stat.h>

namespace sc {

namespace {

constexpr int kPollMs = 250;
constexpr int kLongestPauseSeconds = 60;
// A stream that has run this long is taken to be up again.
constexpr int kSteadyMs = 5000;
// The GTID list comes within the first few events of a file.
constexpr qint64 kHeadBytes = 64 * 1024;

// Returns the archive-shaped names in the folder that the index does not list yet, in name order,
// leaving out the index file itself.
QStringList unlistedFiles(const QString &folder, const ArchiveIndex &index) {
    QStringList names;
    for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name))
        if (ArchiveIndex::isFileName(name) && !index.find(name) &&
            name != QLatin1String(ArchiveIndex::kFileName))
            names.append(name);
    return names;
}

// The first of the server's files after name; else the server's newest.
QString firstAfter(const QStringList &files, const QString &name) {
    // Needs the server's list in name order. For example, with files log.05 and log.06, the name
    // log.03 gives log.05 and the name log.07 gives log.06, the newest.
    for (const QString &file : files)
        if (file > name)
            return file;
    return files.isEmpty() ? QString() : files.last();
}

// The GTID state a binary-log file starts with; nothing until its GTID list is written.
std::optional<GtidState> startOf(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Only the head is read; scanBinlog stops at the first cut-short event, so a file still being
    // written is read up to that point.
    QByteArray head = file.read(kHeadBytes);
    QBuffer buffer(&head);
    buffer.open(QIODevice::ReadOnly);
    QString problem;
    const std::optional<BinlogSummary> summary = scanBinlog(buffer, &problem);
    if (!summary || !summary->hasGtidList)
        return std::nullopt;
    return summary->start;
}

// A replica id of its own for each archive folder: the server drops a stream when another one
// registers with the same id.
QString replicaId(const QString &folder) {
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(folder), QCryptographicHash::Sha256);
    // The first four hash bytes, read as a big-endian number, keep their low 30 bits and have
    // 0x40000000 added. Ids therefore fall between 0x40000000 and 0x7fffffff, and the same folder
    // path always gives the same id.
    return QString::number(0x40000000u + (qFromBigEndian<quint32>(hash.constData()) & 0x3fffffffu));
}

} // namespace

BinlogArchiver::BinlogArchiver(const Settings &settings, QObject *parent)
    : QObject(parent), settings_(settings), folder_(folderOf(settings)) {
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, &BinlogArchiver::poll);
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &BinlogArchiver::askServer);
    steady_.setSingleShot(true);
    steady_.setInterval(kSteadyMs);
    // Fires only after a stream has run for kSteadyMs without ending, since streamEnded stops the
    // timer. It logs the recovery once and resets the pause so the next failure starts again at 1
    // s.
    connect(&steady_, &QTimer::timeout, this, [this] {
        if (failing_ && stream_)
            Log::write(QStringLiteral("archive: streaming again: %1").arg(stream_->displayName()));
        failing_ = false;
        pauseSeconds_ = 0;
    });
}

BinlogArchiver::~BinlogArchiver() { delete stream_; }

QString BinlogArchiver::folderOf(const Settings &settings) {
    return settings.backupFolder.isEmpty() ? QString()
                                           : QDir(settings.backupFolder).filePath("binlog");
}

void BinlogArchiver::start() {
    if (settings_.pitr.archive == Settings::Pitr::Archive::Off)
        return;
    const QStringList problems = settings_.problemsIn({QStringLiteral("pitr")});
    // Problems in the pitr settings are reported ahead of a missing folder.
    if (!problems.isEmpty() || folder_.isEmpty()) {
        report(false, problems.isEmpty()
                          ? QStringLiteral("no binary-log archive: backup/folder is not set")
                          : QStringLiteral("no binary-log archive: %1").arg(problems.join("; ")));
        return;
    }
    QString error;
    const std::optional<ArchiveIndex> index = ArchiveIndex::read(folder_, &error);
    if (!index) {
        // Never written over: the files it lists would lose their sizes and digests.
        report(false, QStringLiteral("no binary-log archive: %1").arg(error));
        return;
    }
    // This in-memory copy is read again in closed() before a file is added to it.
    index_ = *index;
    askServer();
}

void BinlogArchiver::askServer() {
    // Asks in one client run for log_bin and its basename on the first line, followed by one line
    // per binary-log file.
    auto *query = new ToolRun(settings_, settings_.tools.client,
                              {QStringLiteral("-N"), QStringLiteral("-B"), QStringLiteral("-e"),
                               QStringLiteral("SELECT @@log_bin, IFNULL(@@log_bin_basename, '');"
                                              "SHOW BINARY LOGS")},
                              this);
    connect(query, &ToolRun::ended, this, [this, query](const ToolRun::Outcome &outcome) {
        query->deleteLater();
        serverAnswered(outcome);
    });
    query->start();
}

void BinlogArchiver::serverAnswered(const ToolRun::Outcome &outcome) {
    const QStringList lines = QString::fromUtf8(outcome.output).split('\n', Qt::SkipEmptyParts);
    const QStringList first = lines.value(0).split('\t');
    // The first line is parsed before the exit status is checked, so a server that answers log_bin
    // but fails the listing can still be told as writing no binary log.
    if (first.size() != 2) {
        retryLater(
            QStringLiteral("cannot ask the server for its binary log: %1").arg(outcome.reason()));
        return;
    }
    ServerLog log;
    log.enabled = first[0] == QLatin1String("1");
    log.basename = first[1];
    if (!log.enabled) {
        // Only pitr/archive=on makes a server without a binary log an error; with auto it is just
        // logged, and neither case retries.
        if (settings_.pitr.archive == Settings::Pitr::Archive::On)
            report(false, QStringLiteral("no binary-log archive: pitr/archive=on, but the "
                                         "server writes no binary log (log_bin)"));
        else
            Log::write(QStringLiteral("archive: the server writes no binary log; nothing to "
                                      "archive (pitr/archive=auto)"));
        return;
    }
    if (!outcome.succeeded()) {
        retryLater(
            QStringLiteral("cannot list the server's binary logs: %1").arg(outcome.reason()));
        return;
    }
    for (const QString &line : lines.mid(1))
        log.files.append(line.section('\t', 0, 0));
    if (const QString problem = folderProblem(log); !problem.isEmpty()) {
        report(false, problem);
        return;
    }
    startStream(log);
}

QString BinlogArchiver::folderProblem(const ServerLog &log) const {
    QString error;
    if (!StateFile::makeFolder(folder_, &error))
        return QStringLiteral("no binary-log archive: %1").arg(error);
    // The folders are compared as canonical paths, so links and relative parts cannot hide a
    // match; a basename that does not resolve skips the check.
    const QString own = QFileInfo(QFileInfo(log.basename).absolutePath()).canonicalFilePath();
    if (!own.isEmpty() && own == QFileInfo(folder_).canonicalFilePath())
        return QStringLiteral("no binary-log archive: %1 is the server's own binary-log folder")
            .arg(folder_);
    if (log.files.isEmpty())
        return QStringLiteral("no binary-log archive: the server lists no binary-log file");
    return {};
}

QString BinlogArchiver::resumeFile(const ServerLog &log) {
    const QStringList unlisted = unlistedFiles(folder_, index_);
    // An unlisted file is one the stream was writing; because the stream rewrites a file from its
    // start, resuming there loses nothing. If the server has purged it, the next later file is
    // taken and the chain check reports the gap.
    if (!unlisted.isEmpty()) {
        if (log.files.contains(unlisted.last()))
            return unlisted.last();
        Log::write(QStringLiteral("archive: the server no longer has %1, which the archive "
                                  "holds only in part")
                       .arg(unlisted.last()));
        return firstAfter(log.files, unlisted.last());
    }
    if (!index_.files().isEmpty())
        return firstAfter(log.files, index_.files().last().name);
    // The oldest backup whose binary log the server still has, else the newest backup's.
    QString newest;
    // With an empty archive, backups are tried in the order backupsIn gives them; the first whose
    // file the server still lists wins, and newest ends up as the last one seen with a file.
    for (const QString &backup : BackupFiles::backupsIn(settings_.backupFolder)) {
        QString problem;
        const std::optional<Manifest> manifest =
            manifestOf(settings_.backupFolder, backup, &problem);
        if (!manifest || !manifest->binaryLog || manifest->binaryLog->file.isEmpty())
            continue;
        if (log.files.contains(manifest->binaryLog->file))
            return manifest->binaryLog->file;
        newest = manifest->binaryLog->file;
    }
    // If no backup has a position, the stream starts at the server's current file; otherwise it
    // starts at the server's first file after the last backup's file, else at the newest.
    return newest.isEmpty() ? log.files.last() : firstAfter(log.files, newest);
}

void BinlogArchiver::startStream(const ServerLog &log) {
    const QString file = resumeFile(log);
    auto *stream =
        new ToolRun(settings_, settings_.tools.binlog,
                    {QStringLiteral("--read-from-remote-server"), QStringLiteral("--raw"),
                     QStringLiteral("--stop-never"),
                     QStringLiteral("--stop-never-slave-server-id=") + replicaId(folder_),
                     QStringLiteral("--result-file=") + folder_ + QLatin1Char('/'), file},
                    this);
    stream_ = stream;
    connect(stream, &ToolRun::ended, this, [this, stream](const ToolRun::Outcome &outcome) {
        stream->deleteLater();
        streamEnded(outcome);
    });
    // While the archiver is failing, restarts are not logged again; the steady timer logs the
    // recovery instead.
    if (!failing_)
        Log::write(
            QStringLiteral("archive: streaming the binary log from %1 into %2").arg(file, folder_));
    stream->start();
    // steady_ starts counting towards kSteadyMs now, and poll_ keeps running through restarts.
    steady_.start();
    poll_.start();
}

void BinlogArchiver::streamEnded(const ToolRun::Outcome &outcome) {
    steady_.stop();
    // A last poll picks up files the stream finished before it ended, before the pause begins.
    poll();
    retryLater(QStringLiteral("the binary-log stream ended: %1").arg(outcome.reason()));
}

void BinlogArchiver::retryLater(const QString &why) {
    if (!failing_)
        Log::write(QStringLiteral("archive: %1; starting it again after pauses of up to %2 s")
                       .arg(why)
                       .arg(kLongestPauseSeconds));
    failing_ = true;
    // Pauses run 1, 2, 4, 8, 16, 32, 60, 60 s and so on, until steady_ resets pauseSeconds_ to 0.
    pauseSeconds_ = pauseSeconds_ == 0 ? 1 : std::min(2 * pauseSeconds_, kLongestPauseSeconds);
    retry_.start(pauseSeconds_ * 1000);
}

void BinlogArchiver::poll() {
    const QStringList unlisted = unlistedFiles(folder_, index_);
    if (unlisted.isEmpty())
        return;
    // The stream has moved past every file but the newest.
    if (unlisted.size() > 1) {
        // Only the oldest unlisted file is closed, and only when no close is under way; closed()
        // polls again to take the next one.
        if (!closing_)
            close(unlisted.first());
        return;
    }
    const QString open = unlisted.last();
    // The open file's start is checked only once; checkedOpen_ records which file that was.
    if (open == checkedOpen_)
        return;
    const QString path = QDir(folder_).filePath(open);
    ::chmod(QFile::encodeName(path).constData(), mode_t(settings_.backup.fileMode));
    if (const std::optional<GtidState> start = startOf(path)) {
        checkedOpen_ = open;
        if (!index_.files().isEmpty())
            checkLink(index_.files().last().name, index_.files().last().end, open, *start);
    }
}

void BinlogArchiver::close(const QString &name) {
    closing_ = true;
    using Described = std::pair<std::optional<ArchivedFile>, QString>;
    // Describing a file hashes and scans all of it, so the work runs off the event loop, and
    // closed() receives the result back on this object.
    runInBackground<Described>(
        this,
        [path = QDir(folder_).filePath(name), mode = settings_.backup.fileMode] {
            QString problem;
            std::optional<ArchivedFile> file = describeArchivedFile(path, mode, &problem);
            return Described(file, problem);
        },
        [this, name](Described result) { closed(name, result.first, result.second); });
}

void BinlogArchiver::closed(const QString &name, const std::optional<ArchivedFile> &file,
                            const QString &problem) {
    closing_ = false;
    if (!file) {
        // Tried again at the next poll, told once.
        if (problem != lastProblem_)
            report(false, problem);
        // lastProblem_ keeps the same failure from being reported again at every poll.
        lastProblem_ = problem;
        return;
    }
    // An open file whose start was already checked is not checked a second time here.
    const bool checked = name == checkedOpen_;
    // A prune may have removed files from the index since it was read.
    QString error;
    // If the index cannot be read again, the in-memory copy is used as it is.
    if (std::optional<ArchiveIndex> current = ArchiveIndex::read(folder_, &error))
        index_ = *current;
    const std::optional<ArchivedFile> previous =
        index_.files().isEmpty() ? std::nullopt : std::optional(index_.files().last());
    // A file that is not a binary log is listed all the same, without transactions: the
    // chain check below tells the gap, and the stream is not held up by it.
    if (!problem.isEmpty())
        report(false,
               QStringLiteral("the archived file %1 is not readable: %2").arg(name, problem));
    index_.add(*file);
    lastProblem_.clear();
    // Even when the write fails, the in-memory index lists the file, so it is not closed again.
    if (!index_.write(folder_, settings_.backup.fileMode, &error))
        report(false, QStringLiteral("cannot write the archive index: %1").arg(error));
    // previous was taken before the add, so it is the file that comes just before this one.
    if (previous && !checked)
        checkLink(previous->name, previous->end, name, file->start);
    // Polls again at once, so a backlog of finished files closes one after another without waiting
    // for the timer.
    poll();
}

void BinlogArchiver::checkLink(const QString &previous, const GtidState &ended, const QString &name,
                               const GtidState &started) {
    // Equal states mean the chain is unbroken, and nothing is reported.
    if (ended == started)
        return;
    report(false, QStringLiteral("gap in the binary-log archive: transactions are missing "
                                 "between %1 (which ends at %2) and %3 (which starts after %4); "
                                 "no point-in-time restore across it until the next backup "
                                 "starts a new chain")
                      .arg(previous, ended.text(), name, started.text()));
}

void BinlogArchiver::report(bool ok, const QString &reason) {
    Log::write(QStringLiteral("archive: %1").arg(reason));
    // Each report goes out as a scheduled "archive" outcome; the reason is dropped when ok is
    // true.
    RunRecord record;
    record.time = systemNow();
    record.operation = QStringLiteral("archive");
    record.trigger = RunRecord::Trigger::Schedule;
    record.event = RunRecord::Event::Outcome;
    record.ok = ok;
    record.reason = ok ? QString() : reason;
    emit recorded(record);
}

} // namespace sc
