/*
 * Serves the command line and headless runs, which have no window: status lines, messages, notices
 * and progress each become one Log::write line. A dump tool's output is written straight to stderr
 * and flushed on every append, so it appears while the tool still runs.
 */
#include "app/StderrReporter.h"

#include "core/Log.h"

#include <cstdio>

namespace sc {

void StderrReporter::setStatus(StatusLine line, const QString &text) {
    // The prefix keeps the two status lines apart in the log: "lblm: " for the backup line and
    // "lbli: " for any other line.
    Log::write((line == StatusLine::Backup ? QStringLiteral("lblm: ") : QStringLiteral("lbli: ")) +
               text);
}

void StderrReporter::message(const QString &text) { Log::write(text); }

void StderrReporter::notice(const QString &text) { Log::write(text); }

void StderrReporter::progress(const QString &what, int done, int total) {
    // The database thread passes on at most one report a second, and the last.
    Log::write(QStringLiteral("%1: %2 of %3").arg(what).arg(done).arg(total));
}

std::unique_ptr<ToolOutput> StderrReporter::toolOutput(const QString &) {
    struct Stderr : ToolOutput {
        void append(const QString &text) override {
            std::fputs(text.toLocal8Bit().constData(), stderr);
            std::fflush(stderr);
        }
        void finish(bool) override {}
    };
    return std::make_unique<Stderr>();
}

} // namespace sc
