#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

namespace sc {

// A lock file next to the journal, held by one process at a time: "console" while a console
// (window or --headless) runs the schedule, "backup" while a backup runs. A lock whose
// process has died is taken over.
class RunLock {
public:
    // The lock file of name for the journal at journalFile.
    static QString pathFor(const QString &journalFile, const QString &name);

    explicit RunLock(QString path);

    // Takes the lock; when another holds it, false with holder describing that process
    // ("process 1234 (server-console) on host"). When the lock cannot be taken for another
    // reason (its folder cannot be made or written, a symbolic link or a folder in its place),
    // false with the reason in error, or in holder when error is null. The lock file is created
    // with mode 0600 and a folder made for it with 0700.
    bool tryLock(QString *holder, QString *error = nullptr);
    void unlock();

    // Who holds the lock at path; empty when nobody does.
    static QString holderOf(const QString &path);

private:
    QString path_;
    std::unique_ptr<QLockFile> lock_;
};

} // namespace sc
