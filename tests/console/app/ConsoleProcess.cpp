/*
 * Gives each console test a private temporary folder and the means to run the console program on
 * it. The constructor makes the backup folder, and writeConfig builds the settings file that
 * points journal, log and backups into that folder. start launches the program on that file,
 * optionally under a libfaketime clock, and waitForError polls its stderr for an expected line.
 * Call writeConfig before start, because start passes config() whether or not the file exists.
 */
#include "ConsoleProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

namespace sc::test {

RunRecord outcomeRecord(const char *operation, const QDateTime &time, bool ok,
                        const QString &file) {
    RunRecord r;
    r.operation = QLatin1String(operation);
    r.event = RunRecord::Event::Outcome;
    r.time = time;
    r.ok = ok;
    r.reason = ok ? QString() : QStringLiteral("it broke");
    r.file = file;
    // Size is 1000 only when the run succeeded and names a file; a success with no file, like any
    // failure, gets -1.
    r.size = ok && !file.isEmpty() ? 1000 : -1;
    return r;
}

// Made at once because writeConfig points backup/folder here and the console writes backups into
// it.
ConsoleFolder::ConsoleFolder() { QDir().mkpath(path(QStringLiteral("backups"))); }

void ConsoleFolder::writeConfig(const QString &databaseConfig, const QByteArray &extra) const {
    QByteArray text;
    if (!databaseConfig.isEmpty()) {
        QFile db(databaseConfig);
        // A database settings file that cannot be opened is skipped, leaving only the folder's own
        // sections.
        if (db.open(QIODevice::ReadOnly))
            for (const QByteArray &line : db.readAll().split('\n'))
                // The folder's own state, log and backups replace the database folder's.
                if (!line.startsWith("journal=") && !line.startsWith("folder=") &&
                    !line.startsWith("file="))
                    text += line + '\n';
    }
    text += "\n[state]\njournal=" + path(QStringLiteral("journal.jsonl")).toUtf8() +
            "\n[log]\nfile=" + path(QStringLiteral("console.log")).toUtf8() +
            "\n[backup]\nfolder=" + path(QStringLiteral("backups")).toUtf8() +
            // Runs are counted here: no drill after each backup (its own tests have it).
            "\n[verify]\ndrill=off\n" + extra;
    QFile file(config());
    file.open(QIODevice::WriteOnly);
    file.write(text);
    file.close();
    // Permissions are set after the close, leaving the file readable and writable by its owner
    // alone.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void ConsoleFolder::start(QProcess &process, const QStringList &arguments, const QString &fakeTime,
                          bool fromFile) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // TZ=UTC makes the console's local time UTC, so schedule times it prints (18:04:00) match the
    // UTC instants the tests set.
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    if (!fakeTime.isEmpty()) {
        env.insert(QStringLiteral("LD_PRELOAD"), fakeTimeLibrary());
        if (fromFile) {
            env.insert(QStringLiteral("FAKETIME_TIMESTAMP_FILE"), fakeTime);
            env.insert(QStringLiteral("FAKETIME_CACHE_DURATION"), QStringLiteral("1"));
        } else {
            env.insert(QStringLiteral("FAKETIME"), fakeTime);
        }
    }
    process.setProcessEnvironment(env);
    // What the tests wait for comes on stderr.
    process.setReadChannel(QProcess::StandardError);
    // Only a faked clock may swap in $SC_FAKETIME_CONSOLE; without one the program built here
    // always runs.
    process.start(fakeTime.isEmpty() ? QStringLiteral(SC_CONSOLE_BINARY) : fakeTimeProgram(),
                  QStringList{QStringLiteral("--config"), config()} + arguments);
}

QString ConsoleFolder::fakeTimeProgram() {
    const QString plain = qEnvironmentVariable("SC_FAKETIME_CONSOLE");
    return plain.isEmpty() ? QStringLiteral(SC_CONSOLE_BINARY) : plain;
}

QString ConsoleFolder::fakeTimeLibrary() {
    // Of whatever architecture: /usr/lib/<triplet>/faketime/.
    for (const QString &triplet :
         QDir(QStringLiteral("/usr/lib")).entryList({QStringLiteral("*-linux-gnu*")}, QDir::Dirs)) {
        const QString library =
            QStringLiteral("/usr/lib/%1/faketime/libfaketimeMT.so.1").arg(triplet);
        if (QFile::exists(library))
            return library;
    }
    return {};
}

bool ConsoleFolder::waitForError(QProcess &process, QByteArray &seen, const QByteArray &text,
                                 int timeoutMs) {
    // One deadline spans the whole loop, so repeated reads never stretch the wait past timeoutMs.
    const QDeadlineTimer deadline(timeoutMs);
    // seen may already hold text from an earlier call; then the loop never runs and the result is
    // true at once.
    while (!seen.contains(text) && !deadline.hasExpired()) {
        // remainingTime can fall to 0 or -1 near expiry, and waitForReadyRead(-1) would wait with
        // no limit; qMax keeps each wait at least 1 ms.
        process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        seen += process.readAllStandardError();
        // Once the process has ended, one last read picks up output still buffered, and the loop
        // stops instead of waiting out the deadline.
        if (process.state() == QProcess::NotRunning) {
            seen += process.readAllStandardError();
            break;
        }
    }
    return seen.contains(text);
}

} // namespace sc::test
