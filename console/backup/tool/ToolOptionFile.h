#pragma once

#include "backup/tool/ClientTarget.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace sc {

struct Settings;

// An account, and where the tools connect, in a private option file for the
// MariaDB/MySQL client tools: mode 0600 in a folder of mode 0700, removed with this object.
// The folder is made in $XDG_RUNTIME_DIR (else the temporary folder) and named
// server-console-PID-START-XXXXXX after the process that made it (START: the process's start
// time, so that a reused process number is not taken for the same process).
// Given to a tool as its first option, --defaults-file= makes this file the only one it
// reads, so no one's ~/.my.cnf changes the account, and the password never appears on a
// command line.
class ToolOptionFile {
public:
    // Nullptr, with the reason in error, when the file cannot be written.
    static std::unique_ptr<ToolOptionFile> create(const ClientTarget &target, QString *error);
    // The account of the settings at the tools' socket and port.
    static std::unique_ptr<ToolOptionFile> create(const Settings &settings, QString *error);

    // Where the file is, and "--defaults-file=" with it.
    QString path() const { return path_; }
    QString argument() const;

    // Removes the option files' folders that processes which have ended left behind (a
    // console killed while a tool ran). The paths removed, and those that could not be, go
    // to the lists.
    static void removeAbandoned(QStringList *removed, QStringList *failed);

private:
    ToolOptionFile() = default;

    std::optional<QTemporaryDir> dir_;
    QString path_;
};

} // namespace sc
