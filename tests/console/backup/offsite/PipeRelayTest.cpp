// The relay between a file and a chain of real child processes: every byte arrives in order
// and is seen by the observers, a reader that goes away early ends the stream without killing
// the console (SIGPIPE), and stop and the deadline end it.
#include "backup/offsite/PipeRelay.h"
#include "backup/offsite/OffsiteProcess.h"
#include "core/ChildPipe.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace sc {
namespace {

struct Chain {
    QTemporaryDir dir;
    QByteArray data;
    QString file = dir.filePath(QStringLiteral("data"));

    explicit Chain(qsizetype size) : data(size, Qt::Uninitialized) {
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(data.data()), size / 4);
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(data);
    }
    OwnedFd open() const { return OwnedFd(::open(qPrintable(file), O_RDONLY | O_CLOEXEC)); }
};

// A child reading from one pipe and writing to another; its ends are closed here once it runs.
void startChild(QProcess &child, const QString &program, const QStringList &arguments,
                ChildPipe &in, ChildPipe &out, ChildPipe &errors) {
    OffsiteProcess::prepare(child, program, arguments,
                            {in.read.get(), out.write.get(), errors.write.get()});
    child.start();
    ASSERT_TRUE(child.waitForStarted());
    in.read.reset();
    out.write.reset();
    errors.write.reset();
}

TEST(PipeRelayTest, EveryByteGoesThroughTheChainInOrderAndIsObserved) {
    // More than a pipe and a piece hold, and not a multiple of either.
    const Chain chain(5 * (1 << 20) + 12'345);
    QString error;
    ChildPipe toCat = ChildPipe::make(&error), fromCat = ChildPipe::make(&error),
              catErrors = ChildPipe::make(&error), toOut = ChildPipe::make(&error);
    ASSERT_TRUE(error.isEmpty()) << qPrintable(error);
    QProcess cat;
    startChild(cat, QStringLiteral("cat"), {}, toCat, fromCat, catErrors);

    PipeRelay relay;
    QByteArray seenIn, seenOut, said;
    relay.flow(chain.open(), std::move(toCat.write),
               [&](QByteArrayView piece) { seenIn.append(piece); });
    relay.flow(std::move(fromCat.read), std::move(toOut.write),
               [&](QByteArrayView piece) { seenOut.append(piece); });
    relay.collect(std::move(catErrors.read), &said);
    // The last pipe is read here, a piece at a time, as the relay fills it: nothing else is
    // waiting on it, so the relay runs on a thread of its own.
    const std::atomic_bool stop = false;
    PipeRelay::Result result;
    std::thread relaying([&] { result = relay.run(QDeadlineTimer(60000), stop); });
    QByteArray arrived;
    char buffer[65536];
    for (ssize_t got; (got = ::read(toOut.read.get(), buffer, sizeof buffer)) != 0;)
        if (got > 0)
            arrived.append(buffer, got);
    relaying.join();
    cat.waitForFinished();

    EXPECT_EQ(result.ending, PipeRelay::Result::Ending::Done);
    EXPECT_EQ(result.flow, -1);
    EXPECT_TRUE(arrived == chain.data);
    EXPECT_TRUE(seenIn == chain.data);
    EXPECT_TRUE(seenOut == chain.data);
    EXPECT_TRUE(said.isEmpty());
}

TEST(PipeRelayTest, AReaderThatLeavesEarlyEndsItsFlowAndItsLastWordsAreKept) {
    const Chain chain(4 * (1 << 20));
    QString error;
    ChildPipe toChild = ChildPipe::make(&error), fromChild = ChildPipe::make(&error),
              childErrors = ChildPipe::make(&error);
    QProcess child;
    // Reads a little, says why it stops, and goes.
    startChild(child, QStringLiteral("sh"),
               {QStringLiteral("-c"),
                QStringLiteral("head -c 1000 >/dev/null; echo 'no space left' >&2; exit 3")},
               toChild, fromChild, childErrors);
    PipeRelay relay;
    QByteArray said;
    relay.flow(chain.open(), std::move(toChild.write));
    relay.collect(std::move(childErrors.read), &said);
    fromChild.read.reset();
    const PipeRelay::Result result = relay.run(QDeadlineTimer(60000), false);
    child.waitForFinished();

    EXPECT_EQ(result.ending, PipeRelay::Result::Ending::Done);
    EXPECT_EQ(result.flow, 0);
    EXPECT_EQ(said, "no space left\n");
    EXPECT_EQ(child.exitCode(), 3);
}

TEST(PipeRelayTest, StopAndTheDeadlineEndARelayThatMakesNoProgress) {
    for (const bool stopping : {true, false}) {
        SCOPED_TRACE(stopping ? "stop" : "deadline");
        const Chain chain(4 * (1 << 20));
        QString error;
        ChildPipe toChild = ChildPipe::make(&error), unused = ChildPipe::make(&error),
                  childErrors = ChildPipe::make(&error);
        QProcess child;
        // Never reads.
        startChild(child, QStringLiteral("sleep"), {QStringLiteral("30")}, toChild, unused,
                   childErrors);
        PipeRelay relay;
        QByteArray said;
        relay.flow(chain.open(), std::move(toChild.write));
        relay.collect(std::move(childErrors.read), &said);
        const std::atomic_bool stop = stopping;
        const PipeRelay::Result result = relay.run(QDeadlineTimer(stopping ? 60000 : 300), stop);
        child.kill();
        child.waitForFinished();
        EXPECT_EQ(result.ending, stopping ? PipeRelay::Result::Ending::Stopped
                                          : PipeRelay::Result::Ending::TimedOut);
    }
}

} // namespace
} // namespace sc
