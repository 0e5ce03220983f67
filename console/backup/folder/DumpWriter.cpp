#include "backup/folder/DumpWriter.h"

#include "core/ChildPipe.h"

#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sc {

namespace {

constexpr qsizetype kKept = 512;
// Longer than any line the position is in; longer lines (rows) are kept only this far.
constexpr qsizetype kLineKept = 256;
constexpr qsizetype kReadBack = 1 << 20;
// The pump's niceness: below the tool and the server, above nothing else that matters.
constexpr int kPumpNice = 10;
// How often a pump that waits for the tool looks at stopPump_.
constexpr int kPumpPollMs = 100;
// The tool writes 4 kB at a time, and a pump woken by each write cost the tool its processor
// as much as the compression did. With less than a quarter of a pipe of 1 MB to read, the pump
// waits this long first (the tool fills 300 kB meanwhile at 100 MB/s); a smaller pipe, which
// the tool would fill while the pump waits, is read at once.
constexpr int kPumpGatherMs = 3;

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

} // namespace

bool endsWithCompletionLine(const QByteArray &tail) {
    return tail.trimmed().split('\n').last().startsWith("-- Dump completed");
}

DumpWriter::DumpWriter(QString path, Compression compression, int fileMode)
    : path_(std::move(path)), fileMode_(fileMode), direct_(compression == Compression::None),
      compressor_(Compressor::create(compression)), file_(path_) {}

DumpWriter::~DumpWriter() { discard(); }

bool DumpWriter::create(QString *error) {
    // Never an existing file: it may be another run's dump.
    // Readable too: the console reads back what the tool wrote into it.
    created_ = file_.open(QIODevice::ReadWrite | QIODevice::NewOnly | QIODevice::Unbuffered,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!created_) {
        *error = QStringLiteral("cannot create %1: %2").arg(path_, file_.errorString());
        return false;
    }
    // The mode of the setting exactly: creation applies the umask.
    if (::fchmod(file_.handle(), mode_t(fileMode_)) != 0 ||
        ::flock(file_.handle(), LOCK_EX | LOCK_NB) != 0) {
        *error = QStringLiteral("cannot prepare %1: %2").arg(path_, systemError());
        return false;
    }
    if (direct_)
        return true;
    ChildPipe pipe = ChildPipe::make(error);
    if (pipe.read.get() < 0)
        return false;
    toolEnd_ = std::move(pipe.write);
    pump_ = std::thread(&DumpWriter::pump, this, std::move(pipe.read));
    return true;
}

void DumpWriter::pump(OwnedFd from) {
    // On Linux the niceness is the calling thread's; zstd's worker, started from here by the
    // first piece, takes it over.
    ::setpriority(PRIO_PROCESS, 0, kPumpNice);
    const bool gathers = ::fcntl(from.get(), F_GETPIPE_SZ) >= ChildPipe::kBytes;
    QByteArray buffer(kReadBack, Qt::Uninitialized);
    QString error;
    while (!stopPump_) {
        pollfd ready{from.get(), POLLIN, 0};
        if (::poll(&ready, 1, kPumpPollMs) <= 0)
            continue;
        if (int waiting = 0; gathers && ::ioctl(from.get(), FIONREAD, &waiting) == 0 &&
                             waiting < ChildPipe::kBytes / 4)
            std::this_thread::sleep_for(std::chrono::milliseconds(kPumpGatherMs));
        const ssize_t n = ::read(from.get(), buffer.data(), size_t(buffer.size()));
        if (n == 0)
            return;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = QStringLiteral("cannot read the dump tool's output: %1").arg(systemError());
        else if (error.isEmpty())
            write(QByteArray::fromRawData(buffer.constData(), n), &error);
        if (!error.isEmpty() && pumpError().isEmpty()) {
            const std::lock_guard lock(pumpMutex_);
            pumpError_ = error;
        }
        if (n < 0)
            return;
    }
}

void DumpWriter::stopPump() {
    // Once the tool has ended, the pipe ends when its last writing end closes.
    toolEnd_.reset();
    if (pump_.joinable())
        pump_.join();
}

QString DumpWriter::pumpError() const {
    const std::lock_guard lock(pumpMutex_);
    return pumpError_;
}

int DumpWriter::outputForTool() const {
    if (!created_)
        return -1;
    return direct_ ? file_.handle() : toolEnd_.get();
}

bool DumpWriter::write(const QByteArray &data, QString *error) {
    observe(data);
    QByteArray compressed;
    return compressor_->add(data, &compressed, error) && store(compressed, error);
}

void DumpWriter::observe(const QByteArray &data) {
    if (head_.size() < kKept)
        head_ += data.left(kKept - head_.size());
    tail_ = (tail_ + data.right(kKept)).right(kKept);
    scanLines(data);
}

bool DumpWriter::readWhatTheToolWrote(QString *error) {
    QByteArray buffer(kReadBack, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::pread(file_.handle(), buffer.data(), size_t(buffer.size()), size_);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = QStringLiteral("cannot read %1: %2").arg(path_, systemError());
            return false;
        }
        if (n == 0)
            return true;
        const QByteArray piece = QByteArray::fromRawData(buffer.constData(), n);
        observe(piece);
        hash_.addData(piece);
        size_ += n;
    }
}

void DumpWriter::scanLines(const QByteArray &data) {
    for (qsizetype from = 0; from < data.size();) {
        const qsizetype end = data.indexOf('\n', from);
        const qsizetype stop = end < 0 ? data.size() : end;
        line_ += data.mid(from, std::min(stop - from, kLineKept - line_.size()));
        if (end < 0)
            return;
        readLine(line_);
        line_.clear();
        from = end + 1;
    }
}

void DumpWriter::readLine(const QByteArray &line) {
    static const QRegularExpression position(
        QStringLiteral("^-- CHANGE MASTER TO MASTER_LOG_FILE='([^']+)', MASTER_LOG_POS=(\\d+);$"));
    static const QRegularExpression gtid(
        QStringLiteral("^-- SET GLOBAL gtid_slave_pos='([0-9,-]*)';$"));
    if (logFile_.isEmpty() && line.startsWith("-- CHANGE MASTER TO MASTER_LOG_FILE=")) {
        const QRegularExpressionMatch m = position.match(QString::fromUtf8(line));
        if (m.hasMatch()) {
            logFile_ = m.captured(1);
            logPosition_ = m.captured(2).toLongLong();
        }
    } else if (line.startsWith("-- SET GLOBAL gtid_slave_pos=")) {
        const QRegularExpressionMatch m = gtid.match(QString::fromUtf8(line));
        gtid_ = m.hasMatch() ? std::optional(m.captured(1)) : std::nullopt;
    }
}

bool DumpWriter::store(const QByteArray &data, QString *error) {
    if (data.isEmpty())
        return true;
    // Written directly, so that a short write is retried and a full disk gives its errno.
    for (qsizetype done = 0; done < data.size();) {
        const ssize_t n =
            ::write(file_.handle(), data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = QStringLiteral("cannot write %1: %2").arg(path_, systemError());
            return false;
        }
        done += n;
    }
    hash_.addData(data);
    size_ += data.size();
    return true;
}

bool DumpWriter::finish(QString *error) {
    QByteArray end;
    if (!direct_) {
        stopPump();
        if (QString failed = pumpError(); !failed.isEmpty()) {
            *error = failed;
            return false;
        }
    }
    if (direct_ ? !readWhatTheToolWrote(error)
                : !compressor_->finish(&end, error) || !store(end, error))
        return false;
    sha256_ = hash_.hex();
    if (!endsWithCompletionLine(tail_)) {
        *error = QStringLiteral("the dump does not end with its completion line");
        return false;
    }
    // On disk before it takes the final name: a power cut must not leave an empty file under
    // that name.
    if (::fsync(file_.handle()) != 0) {
        *error = QStringLiteral("cannot write the dump to disk: %1").arg(systemError());
        return false;
    }
    return true;
}

bool DumpWriter::catchUp(QString *error) {
    if (!created_)
        return true;
    // Only a hint: a failure shows in the final sync.
    ::sync_file_range(file_.handle(), 0, 0, SYNC_FILE_RANGE_WRITE);
    if (direct_)
        return readWhatTheToolWrote(error);
    *error = pumpError();
    return error->isEmpty();
}

bool DumpWriter::keepAs(const QString &target, QString *error) {
    // QFile::rename does not replace an existing file.
    if (!file_.rename(target)) {
        *error =
            QStringLiteral("cannot rename the dump to %1: %2").arg(target, file_.errorString());
        return false;
    }
    file_.close();
    kept_ = true;
    return true;
}

void DumpWriter::discard() {
    stopPump_ = true;
    stopPump();
    if (created_ && !kept_) {
        file_.close();
        QFile::remove(path_);
    }
    created_ = false;
}

QString DumpWriter::toolVersion() const {
    // Newer tools put a line for the client's sandbox mode first.
    for (const QByteArray &line : head_.split('\n').mid(0, 3))
        if (line.startsWith("-- ") && line.contains(" dump "))
            return QString::fromUtf8(line.mid(3)).trimmed();
    return {};
}

} // namespace sc
