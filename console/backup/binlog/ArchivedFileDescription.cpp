/*
 * Turns a closed binary-log file into an index entry. It first sets the file's mode and fsyncs it
 * through a descriptor that refuses symlinks, then hashes the file, takes its size and scans its
 * events for GTID states and times.
 */
#include "backup/binlog/ArchivedFileDescription.h"

#include "backup/binlog/BinlogScan.h"
#include "core/Digest.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sc {

std::optional<ArchivedFile> describeArchivedFile(const QString &path, int fileMode,
                                                 QString *problem) {
    ArchivedFile file;
    file.name = QFileInfo(path).fileName();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    // A failure of open, fchmod or fsync drops the file; the message reads errno before close can
    // change it.
    if (fd < 0 || ::fchmod(fd, mode_t(fileMode)) != 0 || ::fsync(fd) != 0) {
        *problem = QStringLiteral("cannot make %1 durable: %2")
                       .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        if (fd >= 0)
            ::close(fd);
        return std::nullopt;
    }
    ::close(fd);
    file.sha256 = Digest::sha256OfFile(path, problem);
    // An empty digest means the hash failed; its reason is already in problem.
    if (file.sha256.isEmpty())
        return std::nullopt;
    file.size = QFileInfo(path).size();
    // A failed scan still returns the file, with problem set by the scan and start, end and the
    // event times left at their defaults.
    if (const std::optional<BinlogSummary> summary = scanBinlogFile(path, problem)) {
        // A size larger than the last whole event marks a cut-short tail, but the states and times
        // found before it are still kept.
        if (summary->wholeBytes != file.size)
            *problem = QStringLiteral("%1 ends with an event cut short, after byte %2")
                           .arg(path)
                           .arg(summary->wholeBytes);
        file.start = summary->start;
        file.end = summary->end;
        file.firstEvent = summary->firstTime;
        file.lastEvent = summary->lastTime;
    }
    return file;
}

} // namespace sc
