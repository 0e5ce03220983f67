#include "backup/RestoreLoad.h"

#include "backup/folder/BackupFiles.h"
#include "backup/folder/DumpWriter.h"
#include "backup/tool/ToolMessages.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace sc {

namespace {

constexpr qsizetype kReadSize = 64 * 1024;
// The most the tool is given at once; with the read above, the memory a load holds.
constexpr qsizetype kPieceSize = 256 * 1024;
constexpr qsizetype kTailSize = 512;
constexpr qint64 kProgressInterval = 1000;

QByteArray quotedName(const QString &name) { return '`' + name.toUtf8().replace('`', "``") + '`'; }

// The pieces the scan reads per turn of the event loop.
constexpr int kScanPiecesPerTurn = 8;

// The tool's first "ERROR ... at line N: ..." line, its line number that of the file (the
// tool counts the prefixLines given before it).
QString firstErrorLine(const QByteArray &errorOutput, int prefixLines) {
    static const QRegularExpression atLine(QStringLiteral("^(ERROR [^:]* at line )([0-9]+)"));
    QString line = firstToolError(errorOutput);
    const QRegularExpressionMatch m = atLine.match(line);
    if (m.hasMatch() && m.captured(2).toLongLong() > prefixLines)
        line.replace(m.capturedStart(2), m.capturedLength(2),
                     QString::number(m.captured(2).toLongLong() - prefixLines));
    return line;
}

} // namespace

RestoreLoad::RestoreLoad(QObject *parent) : QObject(parent) {
    scanTimer_.setSingleShot(true);
    connect(&scanTimer_, &QTimer::timeout, this, &RestoreLoad::scanStep);
}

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
    accounts_ = false;
    const QByteArray name = quotedName(database);
    begin(target, clientProgram, file,
          "CREATE DATABASE IF NOT EXISTS " + name + ";\nUSE " + name + ";\n");
}

void RestoreLoad::startAccounts(const ClientTarget &target, const QString &clientProgram,
                                const QString &file) {
    accounts_ = true;
    begin(target, clientProgram, file, {});
}

void RestoreLoad::begin(const ClientTarget &target, const QString &clientProgram,
                        const QString &file, const QByteArray &prefix) {
    file_.close();
    file_.setFileName(file);
    if (QFileInfo(file).isDir() || !file_.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("cannot read %1: %2")
                 .arg(file, QFileInfo(file).isDir() ? QStringLiteral("it is a folder")
                                                    : file_.errorString()));
        return;
    }
    target_ = target;
    clientProgram_ = clientProgram;
    prefix_ = prefix;
    prefixLines_ = int(prefix.count('\n'));
    total_ = file_.size();
    rewind();
    scanning_ = true;
    scanTimer_.start(0);
}

void RestoreLoad::rewind() {
    file_.seek(0);
    decompressor_ = Decompressor::create(BackupFiles::compressionOfName(file_.fileName()));
    scan_ = accounts_ ? DumpScan::forAccounts() : DumpScan(rewriteDefiners_);
    pending_.clear();
    tail_.clear();
    read_ = 0;
    sinceProgress_.start();
}

void RestoreLoad::scanStep() {
    for (int i = 0; i < kScanPiecesPerTurn; ++i) {
        QString error;
        const QByteArray piece = nextPiece(&error);
        if (!error.isEmpty()) {
            scanning_ = false;
            file_.close();
            fail(error);
            return;
        }
        if (piece.isEmpty()) {
            scanning_ = false;
            startTool();
            return;
        }
    }
    scanTimer_.start(0);
}

void RestoreLoad::startTool() {
    rewind();
    // Batch mode (standard input is no terminal) stops at the first failing statement;
    // binary mode keeps NUL bytes and \r\n in the dump's strings as they are, and leaves the
    // client's own commands (\u, \., \!, ...) unread. The server may read no file of this
    // machine through the client.
    QStringList arguments{QStringLiteral("--binary-mode"), QStringLiteral("--local-infile=0")};
    // An accounts file covers the whole server: a grant on a table or routine of a database
    // not restored fails, and every other account, role and grant is still wanted. The tool
    // goes on past it and fails at the end, with the first error.
    if (accounts_)
        arguments << QStringLiteral("--force");
    tool_ = new ToolRun(target_, clientProgram_, arguments, this);
    tool_->setInputSource([this](QString *error) { return nextPiece(error); });
    connect(tool_, &ToolRun::ended, this, &RestoreLoad::end);
    tool_->start();
}

void RestoreLoad::stop() {
    if (tool_) {
        tool_->stop(QStringLiteral("stopped before its end"));
    } else if (scanning_) {
        scanning_ = false;
        scanTimer_.stop();
        file_.close();
        fail(QStringLiteral("stopped before its end"));
    }
}

QByteArray RestoreLoad::nextPiece(QString *error) {
    if (!scanning_ && !prefix_.isEmpty())
        return QByteArray(std::exchange(prefix_, {}));
    for (;;) {
        QByteArray out;
        if (!pending_.isEmpty()) {
            if (!decompressor_->take(&pending_, &out, kPieceSize, error)) {
                *error = QStringLiteral("%1: %2").arg(file_.fileName(), *error);
                return {};
            }
            if (!out.isEmpty()) {
                tail_ = (tail_ + out.right(kTailSize)).right(kTailSize);
                if (!scan_.feed(out)) {
                    *error =
                        accounts_
                            ? QStringLiteral("%1, %2: an accounts file holds only statements on "
                                             "accounts, roles and grants, and this one holds "
                                             "another: it is not loaded")
                                  .arg(file_.fileName(), scan_.refusal())
                            : QStringLiteral(
                                  "%1, %2: a restore loads a backup into its one database, and "
                                  "this file would change another. Load such a file by hand "
                                  "with the client tool, or make a dump of the one database "
                                  "(the dump tool with the database's name, without "
                                  "--databases or --all-databases) and restore that")
                                  .arg(file_.fileName(), scan_.refusal());
                    return {};
                }
                if (!rewriting())
                    return out;
                // All of it may be the start of a definer clause.
                if (QByteArray text = scan_.takeText(); !text.isEmpty())
                    return text;
                continue;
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
            else if (rewriting())
                return scan_.finish(); // empty once all is given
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
        if (!scanning_ && sinceProgress_.elapsed() >= kProgressInterval) {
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
    // The tool's own words when it failed by itself; otherwise what stopped it. Past a failing
    // statement (--force) it exits with 0, its error lines alone tell.
    QString reason = outcome.started && outcome.error.isEmpty()
                         ? firstErrorLine(outcome.errorOutput, prefixLines_)
                         : QString();
    if (outcome.succeeded() && (!accounts_ || reason.isEmpty())) {
        emit finished(true, {});
        return;
    }
    emit finished(false, reason.isEmpty() ? outcome.reason() : reason);
}

} // namespace sc
