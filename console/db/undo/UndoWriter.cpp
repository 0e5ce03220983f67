#include "db/undo/UndoWriter.h"

#include "core/Log.h"
#include "core/StateFile.h"
#include "core/UndoFiles.h"
#include "db/DatabaseError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace sc {

namespace {

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

QByteArray encoded(const QString &path) { return QFile::encodeName(path); }

bool writeAll(int fd, const QByteArray &data) {
    for (qsizetype done = 0; done < data.size();) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The folder's entries made durable: a renamed record survives a power cut.
void syncFolder(const QString &folder) {
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// An id not yet taken in folder, by a record or by the part file of one.
QString freeId(const QString &folder, const QString &operation, const QDateTime &start) {
    const QDir dir(folder);
    const QString base = UndoFiles::idFor(start, operation);
    QString id = base;
    for (int n = 2; QFileInfo::exists(dir.filePath(UndoFiles::recordName(id))) ||
                    QFileInfo::exists(dir.filePath(UndoFiles::partName(id)));
         ++n)
        id = base + QStringLiteral("-%1").arg(n);
    return id;
}

// Ends the part file open on fd with its closing line and gives it its final name, for good;
// fd is closed. What went wrong, else empty.
QString closePart(int fd, const QByteArray &closing, const QString &part, const QString &final) {
    const bool written = ::lseek(fd, 0, SEEK_END) >= 0 && writeAll(fd, closing) && ::fsync(fd) == 0;
    const QString error = systemError();
    ::close(fd);
    if (!written)
        return error;
    if (::renameat2(AT_FDCWD, encoded(part).constData(), AT_FDCWD, encoded(final).constData(),
                    RENAME_NOREPLACE) != 0)
        return QStringLiteral("cannot rename it to %1: %2").arg(final, systemError());
    syncFolder(QFileInfo(final).path());
    return {};
}

// The part file of a killed run, open and locked on fd, made a record of the rows it holds
// whole: each was fsynced before its batch's commit. A part without a row is removed: its run
// changed nothing. What went wrong, else empty; fd is closed.
QString sealKilledRun(int fd, const QString &part, const QString &final, qsizetype *rows) {
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        ::close(fd);
        return file.errorString();
    }
    // A line cut short was being written when the run died: its batch never committed.
    QByteArray content = file.readAll();
    content.truncate(content.lastIndexOf('\n') + 1);
    *rows = content.count('\n') - 1;
    if (*rows <= 0) {
        ::close(fd);
        return QFile::remove(part) ? QString() : QStringLiteral("cannot remove it");
    }
    if (::ftruncate(fd, content.size()) != 0) {
        const QString error = systemError();
        ::close(fd);
        return error;
    }
    const QDateTime lastWritten = QFileInfo(part).lastModified().toUTC();
    return closePart(
        fd,
        UndoRecord::closingLine(lastWritten, *rows, 0, true, Digest::sha256Of(content).toLatin1()),
        part, final);
}

} // namespace

void UndoWriter::sealKilledRuns(const QString &folder) {
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString id = UndoFiles::idOfPart(name);
        const QString part = dir.filePath(name);
        if (id.isEmpty())
            continue;
        const int fd = ::open(encoded(part).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (fd >= 0)
                ::close(fd); // a live run holds it
            continue;
        }
        qsizetype rows = 0;
        const QString problem =
            sealKilledRun(fd, part, dir.filePath(UndoFiles::recordName(id)), &rows);
        if (!problem.isEmpty())
            Log::write(QStringLiteral("undo: warning: %1, left by a run that did not end, cannot "
                                      "be kept as an undo record: %2")
                           .arg(part, problem));
        else if (rows > 0)
            Log::write(QStringLiteral("undo: the rows a run that did not end changed are kept as "
                                      "the interrupted undo record %1 (%2 rows; the last of "
                                      "them may not have been changed)")
                           .arg(id)
                           .arg(rows));
    }
}

UndoWriter::UndoWriter(const UndoPlace &place, UndoRecord record, bool immediate)
    : place_(place), record_(std::move(record)), immediate_(immediate) {
    if (place_.folder.isEmpty()) {
        fail(QStringLiteral("no backup folder is set (backup/folder), so the undo record has "
                            "nowhere to go"));
        return;
    }
    QString error;
    if (!StateFile::makeFolder(place_.folder, &error)) {
        fail(error);
        return;
    }
    record_.started = QDateTime::currentDateTimeUtc();
    record_.server = place_.server;
    record_.id = freeId(place_.folder, record_.operation, record_.started);
    const QDir dir(place_.folder);
    final_ = dir.filePath(UndoFiles::recordName(record_.id));
    part_ = dir.filePath(UndoFiles::partName(record_.id));
    // Made under a name of its own and locked before it takes the part's name, and the lock
    // held while the run lives: the start of another console tells a live run's part by its
    // lock alone, and seals only a dead run's.
    const QString fresh = part_ + QStringLiteral(".new");
    fd_ = ::open(encoded(fresh).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                 mode_t(place_.fileMode));
    const QByteArray header = record_.headerLine();
    if (fd_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0 ||
        ::fchmod(fd_, mode_t(place_.fileMode)) != 0 || !writeAll(fd_, header) ||
        ::fsync(fd_) != 0 ||
        ::renameat2(AT_FDCWD, encoded(fresh).constData(), AT_FDCWD, encoded(part_).constData(),
                    RENAME_NOREPLACE) != 0) {
        const QString error = systemError();
        if (fd_ >= 0)
            QFile::remove(fresh);
        part_.clear(); // not this run's
        fail(QStringLiteral("cannot create %1: %2").arg(fresh, error));
        return;
    }
    sha_.addData(header);
}

UndoWriter::~UndoWriter() {
    if (fd_ < 0)
        return;
    try {
        finish();
    } catch (const DatabaseError &error) {
        Log::write(QStringLiteral("%1: warning: %2").arg(record_.operation, error.text()));
    }
}

void UndoWriter::fail(const QString &reason) {
    close();
    if (!part_.isEmpty())
        QFile::remove(part_);
    staged_.clear();
    stagedRows_ = 0;
    refuse(QStringLiteral("the undo record cannot be written: %1").arg(reason));
}

void UndoWriter::refuse(const QString &text) {
    if (place_.required)
        throw DatabaseError(text + QStringLiteral(" (undo/required = false lets a run go on "
                                                  "without it)"));
    Log::write(QStringLiteral("%1: warning: %2; the run goes on without it (undo/required = "
                              "false)")
                   .arg(record_.operation, text));
}

void UndoWriter::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void UndoWriter::stage(int section, const QVariantList &values) {
    if (fd_ >= 0)
        stageLine(UndoRecord::rowLine(section, values).chopped(1));
}

void UndoWriter::stageLine(const QByteArray &line) {
    if (fd_ < 0)
        return;
    staged_ += line;
    staged_ += '\n';
    ++stagedRows_;
    if (immediate_)
        writeStaged();
}

void UndoWriter::writeStaged() {
    if (fd_ < 0 || staged_.isEmpty())
        return;
    const qint64 before = ::lseek(fd_, 0, SEEK_END);
    const qsizetype rows = std::exchange(stagedRows_, 0);
    const QByteArray staged = std::exchange(staged_, {});
    if (before >= 0 && writeAll(fd_, staged) && ::fsync(fd_) == 0) {
        sha_.addData(staged);
        batchStart_ = before;
        rowsBeforeBatch_ = rows_;
        rows_ += rows;
        return;
    }
    // The batch is not recorded, so it must not commit; the batches before it are, and their
    // record is closed with them. Nothing after it is recorded.
    const QString reason = systemError();
    if (before >= 0 && ::ftruncate(fd_, before) == 0)
        finishQuietly();
    else
        fail(QStringLiteral("cannot write %1: %2").arg(part_, reason));
    refuse(QStringLiteral("the undo record of the next rows cannot be written to %1: %2")
               .arg(part_, reason));
}

void UndoWriter::beforeCommit() { writeStaged(); }

void UndoWriter::commitFailed(bool inDoubt) {
    if (fd_ < 0)
        return;
    if (inDoubt) {
        record_.inDoubt += int(rows_ - rowsBeforeBatch_);
        return;
    }
    // The server undid the batch: its rows were never changed.
    QFile file;
    if (::ftruncate(fd_, batchStart_) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0 ||
        !file.open(fd_, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        fail(QStringLiteral("cannot take the rows the server undid out of %1: %2")
                 .arg(part_, systemError()));
        return;
    }
    sha_.reset();
    sha_.addData(file.readAll());
    rows_ = rowsBeforeBatch_;
}

QString UndoWriter::finish() {
    if (fd_ < 0)
        return finished_;
    // Staged rows whose commit never came were not changed.
    staged_.clear();
    stagedRows_ = 0;
    if (rows_ == 0) {
        close();
        QFile::remove(part_);
        return {};
    }
    if (const QString problem = seal(); !problem.isEmpty())
        refuse(QStringLiteral("the rows are changed, but their undo record cannot be completed: "
                              "%1; the rows it holds stay in %2")
                   .arg(problem, part_));
    return finished_;
}

void UndoWriter::finishQuietly() {
    try {
        finish();
    } catch (const DatabaseError &error) {
        Log::write(QStringLiteral("%1: %2").arg(record_.operation, error.text()));
    }
}

QString UndoWriter::seal() {
    const QByteArray closing = UndoRecord::closingLine(
        QDateTime::currentDateTimeUtc(), rows_, record_.inDoubt, false, sha_.hex().toLatin1());
    const QString problem = closePart(std::exchange(fd_, -1), closing, part_, final_);
    if (problem.isEmpty())
        finished_ = record_.id;
    return problem;
}

} // namespace sc
