#include "backup/RestoreLoad.h"

#include "backup/BackupFiles.h"
#include "backup/DumpWriter.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace sc {

namespace {

constexpr qsizetype kReadSize = 64 * 1024;
// The most the tool is given at once; with the read above, the memory a load holds.
constexpr qsizetype kPieceSize = 256 * 1024;
constexpr qsizetype kTailSize = 512;
constexpr qint64 kProgressInterval = 1000;
// The lines of the prefix: the tool counts them in the line numbers of its errors.
constexpr int kPrefixLines = 2;

QByteArray quotedName(const QString &name) { return '`' + name.toUtf8().replace('`', "``") + '`'; }

// The tool's first "ERROR ... at line N: ..." line, its line number that of the file.
QString firstErrorLine(const QByteArray &errorOutput) {
    static const QRegularExpression atLine(QStringLiteral("^(ERROR [^:]* at line )([0-9]+)"));
    for (const QByteArray &raw : errorOutput.split('\n')) {
        QString line = QString::fromLocal8Bit(raw).trimmed();
        if (!line.startsWith(QLatin1String("ERROR")))
            continue;
        const QRegularExpressionMatch m = atLine.match(line);
        if (m.hasMatch() && m.captured(2).toLongLong() > kPrefixLines)
            line.replace(m.capturedStart(2), m.capturedLength(2),
                         QString::number(m.captured(2).toLongLong() - kPrefixLines));
        return line;
    }
    return {};
}

} // namespace

RestoreLoad::RestoreLoad(QObject *parent) : QObject(parent) {}

RestoreLoad::~RestoreLoad() = default;

QString RestoreLoad::databaseNameProblem(const QString &name) {
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_$]{1,64}$"));
    if (valid.match(name).hasMatch())
        return {};
    return QStringLiteral("\"%1\" is not a database name this console restores into: 1 to 64 "
                          "letters, digits, '_' or '$'")
        .arg(name);
}

void RestoreLoad::fail(const QString &reason) { emit finished(false, reason); }

void RestoreLoad::start(const ClientTarget &target, const QString &clientProgram,
                        const QString &database, const QString &file) {
    if (const QString problem = databaseNameProblem(database); !problem.isEmpty()) {
        fail(problem);
        return;
    }
    file_.close();
    file_.setFileName(file);
    if (QFileInfo(file).isDir() || !file_.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("cannot read %1: %2")
                 .arg(file, QFileInfo(file).isDir() ? QStringLiteral("it is a folder")
                                                    : file_.errorString()));
        return;
    }
    decompressor_ = Decompressor::create(BackupFiles::compressionOfName(file));
    const QByteArray name = quotedName(database);
    prefix_ = "CREATE DATABASE IF NOT EXISTS " + name + ";\nUSE " + name + ";\n";
    pending_.clear();
    tail_.clear();
    read_ = 0;
    total_ = file_.size();
    sinceProgress_.start();

    // Batch mode (standard input is no terminal) stops at the first failing statement;
    // binary mode keeps NUL bytes and \r\n in the dump's strings as they are.
    tool_ = new ToolRun(target, clientProgram, {QStringLiteral("--binary-mode")}, this);
    tool_->setInputSource([this](QString *error) { return nextPiece(error); });
    connect(tool_, &ToolRun::ended, this, &RestoreLoad::end);
    tool_->start();
}

void RestoreLoad::stop() {
    if (tool_)
        tool_->stop(QStringLiteral("stopped before its end"));
}

QByteArray RestoreLoad::nextPiece(QString *error) {
    if (!prefix_.isEmpty())
        return std::exchange(prefix_, {});
    for (;;) {
        QByteArray out;
        if (!pending_.isEmpty()) {
            if (!decompressor_->take(&pending_, &out, kPieceSize, error)) {
                *error = QStringLiteral("%1: %2").arg(file_.fileName(), *error);
                return {};
            }
            if (!out.isEmpty()) {
                tail_ = (tail_ + out.right(kTailSize)).right(kTailSize);
                return out;
            }
        }
        if (file_.atEnd()) {
            if (!pending_.isEmpty() || !decompressor_->atEnd())
                *error = QStringLiteral("%1 ends inside its compressed stream: it is cut short")
                             .arg(file_.fileName());
            else if (!endsWithCompletionLine(tail_))
                *error = QStringLiteral("%1 does not end with the dump's completion line: it is "
                                        "cut short or not a whole dump")
                             .arg(file_.fileName());
            return {};
        }
        const QByteArray data = file_.read(kReadSize);
        if (data.isEmpty()) {
            *error =
                QStringLiteral("cannot read %1: %2").arg(file_.fileName(), file_.errorString());
            return {};
        }
        pending_ += data;
        read_ += data.size();
        if (sinceProgress_.elapsed() >= kProgressInterval) {
            sinceProgress_.restart();
            emit progress(read_, total_);
        }
    }
}

void RestoreLoad::end(const ToolRun::Outcome &outcome) {
    tool_->deleteLater();
    tool_ = nullptr;
    file_.close();
    pending_.clear();
    if (outcome.succeeded()) {
        emit finished(true, {});
        return;
    }
    // The tool's own words when it failed by itself; otherwise what stopped it.
    QString reason = outcome.started && outcome.error.isEmpty()
                         ? firstErrorLine(outcome.errorOutput)
                         : QString();
    emit finished(false, reason.isEmpty() ? outcome.reason() : reason);
}

} // namespace sc
