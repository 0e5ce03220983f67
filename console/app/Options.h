#pragma once

#include "backup/RestoreOperation.h"
#include "core/Operation.h"
#include "db/undo/UndoRun.h"

#include <QString>
#include <QStringList>
#include <variant>

namespace sc {

// What the command line asks the console to do.
struct Options {
    enum class Mode {
        Window,
        Headless,
        Run,    // one operation (restore included), then exit with its outcome
        Status, // the health checks for monitoring
    };
    Mode mode = Mode::Window;
    QString config;                          // --config; empty: the usual places
    Operation operation = Operation::Backup; // with Mode::Run
    bool dryRun = false;                     // --run prune --dry-run
    QString drillFile;                       // --run drill FILE
    RestoreOperation::Request restore;       // --run restore FILE and its options
    bool json = false;                       // --run status --json
    UndoRequest undo;                        // --run undo [ID] and its options
    bool listUndo = false;                   // --run undo --list
    QString identity;    // --identity FILE: the age private key of offsite-verify and -fetch
    QString fetchBackup; // --run offsite-fetch BACKUP
    QString fetchFolder; // --to DIR; empty: the backup folder
};

// The command line ends before anything starts: --help, --version or a mistake. text goes to
// stdout with status 0, to stderr otherwise; it ends with a newline.
struct OptionsExit {
    QString text;
    int status;
};

// The arguments (the program's name first) read, checked and nothing else: no settings, no
// files, no application object.
std::variant<Options, OptionsExit> parseOptions(const QStringList &arguments);

} // namespace sc
