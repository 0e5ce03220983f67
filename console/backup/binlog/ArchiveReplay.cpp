/*
 * Runs the binary-log reader over the requested files and pipes its output into the client. Both
 * processes are tracked, and finished() is emitted once, after both have ended, with the first
 * failure seen. start() wires up and launches the pair; stop() stops whichever of them still
 * exists.
 */
#include "backup/binlog/ArchiveReplay.h"

#include "backup/tool/ToolRun.h"
#include "core/Settings.h"

#include <QFileInfo>

namespace sc {

ArchiveReplay::ArchiveReplay(const Settings &settings, QObject *parent)
    : QObject(parent), settings_(settings) {}

ArchiveReplay::~ArchiveReplay() {
    // reader_ and client_ are QPointers, so a tool already destroyed after deleteLater is null
    // here and its delete does nothing.
    delete reader_;
    delete client_;
}

void ArchiveReplay::start(const Request &request) {
    QStringList arguments = {QStringLiteral("--disable-log-bin"),
                             QStringLiteral("--start-position=") + request.from.text(),
                             QStringLiteral("--stop-position=") + request.stop.text(),
                             QStringLiteral("--database=") + settings_.database.name};
    // The rename option is added only when the target database differs from the one the archive
    // was made of.
    if (request.database != settings_.database.name)
        arguments.append(
            QStringLiteral("--rewrite-db=%1->%2").arg(settings_.database.name, request.database));
    arguments += request.files;
    reader_ = new ToolRun(request.target, settings_.tools.binlog, arguments, this);
    client_ =
        new ToolRun(request.target, settings_.tools.client,
                    {QStringLiteral("--binary-mode"), QStringLiteral("--max-allowed-packet=1G"),
                     QStringLiteral("--database=") + request.database},
                    this);
    reader_->pipeInto(*client_);
    // running_ counts the tools still running; each ended signal decrements it, and the one that
    // reaches zero emits finished.
    running_ = 2;
    failure_.clear();
    for (ToolRun *tool : {client_.data(), reader_.data()}) {
        const QString program =
            QFileInfo(tool == reader_ ? settings_.tools.binlog : settings_.tools.client).fileName();
        connect(tool, &ToolRun::ended, this,
                [this, tool, program](const ToolRun::Outcome &outcome) {
                    // Only the first failure is kept, so a reader stopped because the client
                    // failed still reports the client's reason.
                    if (!outcome.succeeded() && failure_.isEmpty())
                        failure_ = QStringLiteral("%1: %2").arg(program, outcome.reason());
                    // A client that fails leaves the reader writing into nothing.
                    if (!outcome.succeeded() && tool == client_ && reader_)
                        reader_->stop(QStringLiteral("the client stopped"));
                    tool->deleteLater();
                    if (--running_ == 0)
                        emit finished(failure_);
                });
    }
    client_->start();
    reader_->start();
}

void ArchiveReplay::stop(const QString &reason) {
    // Either pointer may already be null once its tool has ended and been deleted.
    for (ToolRun *tool : {reader_.data(), client_.data()})
        if (tool)
            tool->stop(reason);
}

} // namespace sc
