#pragma once

#include "core/Journal.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace sc::test {

// An outcome as the console journals it: "it broke" as the reason of a failure, 1000 bytes as
// the size of a file a success wrote.
RunRecord outcomeRecord(const char *operation, const QDateTime &time, bool ok,
                        const QString &file = {});

// A folder for a console run by a test: its settings file (console.conf), journal
// (journal.jsonl), log and backup folder (backups/), and the program started on them.
class ConsoleFolder {
public:
    ConsoleFolder();

    QString path(const QString &name) const { return dir_.filePath(name); }
    QString config() const { return path(QStringLiteral("console.conf")); }
    Journal journal() const { return Journal(path(QStringLiteral("journal.jsonl"))); }

    // Writes console.conf: the test database's settings when databaseConfig is not empty,
    // then the folder's own journal, log and backup folder, no drill after a backup, then extra
    // (INI text).
    void writeConfig(const QString &databaseConfig = {}, const QByteArray &extra = {}) const;

    // Starts the program with --config console.conf and arguments, in TZ=UTC. With fakeTime,
    // its clock is libfaketime's, preloaded into the program itself so that its process id is
    // the console's: fakeTime is the FAKETIME value ("@2026-12-13 19:00:00 x100"), or with
    // fromFile a file holding it, read again every second (writing it moves the
    // clock).
    void start(QProcess &process, const QStringList &arguments, const QString &fakeTime = {},
               bool fromFile = false) const;

    // libfaketime (multithreaded) of Debian's faketime package; empty when not installed.
    static QString fakeTimeLibrary();
    // The program a start with a fake time runs: $SC_FAKETIME_CONSOLE, else the one built here.
    static QString fakeTimeProgram();

    // Reads process's stderr into seen until it holds text or timeoutMs passed.
    static bool waitForError(QProcess &process, QByteArray &seen, const QByteArray &text,
                             int timeoutMs = 10000);

private:
    QTemporaryDir dir_;
};

} // namespace sc::test

#if defined(__SANITIZE_ADDRESS__)
#define SC_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SC_ADDRESS_SANITIZER 1
#endif
#endif

// Fails the current test when libfaketime is not installed. libfaketime cannot be preloaded into
// an AddressSanitizer build (the program hangs at its start: both want to be first to take
// clock_gettime), so there the tests run the uninstrumented program that SC_FAKETIME_CONSOLE
// names (scripts/test builds one), and skip without it.
#ifdef SC_ADDRESS_SANITIZER
#define SC_SKIP_WITHOUT_PLAIN_CONSOLE()                                                            \
    if (qEnvironmentVariableIsEmpty("SC_FAKETIME_CONSOLE"))                                        \
    GTEST_SKIP() << "an AddressSanitizer build needs SC_FAKETIME_CONSOLE for libfaketime"
#else
#define SC_SKIP_WITHOUT_PLAIN_CONSOLE() (void)0
#endif
#define SC_REQUIRE_FAKETIME()                                                                      \
    SC_SKIP_WITHOUT_PLAIN_CONSOLE();                                                               \
    if (::sc::test::ConsoleFolder::fakeTimeLibrary().isEmpty())                                    \
    FAIL() << "faketime is missing (scripts/setup installs it)"
