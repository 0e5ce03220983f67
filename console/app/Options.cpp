/*
 * Turns the command-line arguments into an Options, or into an OptionsExit that carries the text
 * to print and the exit code: 0 for help and version, 2 for any mistake. parseOptions() runs the
 * steps in a fixed order: Qt's own parse, help, version, the mode and its backup argument, the
 * plain values, the --list conflicts, the table of options that go only with some run, the
 * point-in-time forms, and the --into name. The first failure is the one reported. Each reader
 * fills the same Options and returns nothing when its part is fine.
 */
#include "app/Options.h"

#include "backup/RestoreLoad.h"
#include "backup/binlog/Gtid.h"
#include "core/PointInTime.h"
#include "core/UndoFiles.h"

#include <QCommandLineParser>
#include <algorithm>
#include <initializer_list>

namespace sc {

namespace {

// An option that means something only beside another: a new one is one row.
struct GoesOnlyWith {
    // The option's name without its dashes, as given to the parser.
    const char *option;
    const char *with; // as the message names it
    // It is judged on the Options read so far: the mode, the operation and the restore values.
    bool (*allowed)(const Options &);
};

// This holds only for --run restore; --run status and the window modes are never restores.
bool restores(const Options &o) {
    return o.mode == Options::Mode::Run && o.operation == Operation::Restore;
}

// It holds only in Run mode with the operation in ops, so it is false for status, headless and the
// window.
bool runs(const Options &o, std::initializer_list<Operation> ops) {
    return o.mode == Options::Mode::Run &&
           std::find(ops.begin(), ops.end(), o.operation) != ops.end();
}

// Checked in this order: the first that does not hold is the message.
const GoesOnlyWith kGoesOnlyWith[] = {
    {"dry-run", "--run prune, --run offsite-prune or --run undo",
     [](const Options &o) {
         // A dry run covers prune, offsite-prune and undo; for undo it is also copied into
         // options.undo by parseOptions().
         return runs(o, {Operation::Prune, Operation::OffsitePrune, Operation::Undo});
     }},
    {"identity", "--run offsite-verify or --run offsite-fetch",
     [](const Options &o) {
         // The private key serves only the two operations that read the encrypted copies back.
         return runs(o, {Operation::OffsiteVerify, Operation::OffsiteFetch});
     }},
    {"to", "--run offsite-fetch",
     [](const Options &o) { return runs(o, {Operation::OffsiteFetch}); }},
    {"into", "--run restore", restores},
    {"replace", "--run restore", restores},
    {"i-know", "--run restore", restores},
    {"force", "--run restore or --run undo",
     [](const Options &o) { return restores(o) || runs(o, {Operation::Undo}); }},
    {"list", "--run undo", [](const Options &o) { return runs(o, {Operation::Undo}); }},
    {"accounts", "--run restore", restores},
    {"at", "--run restore", restores},
    {"at-gtid", "--run restore", restores},
    {"i-know", "--replace", [](const Options &o) { return o.restore.replace; }},
    {"json", "--run status", [](const Options &o) { return o.mode == Options::Mode::Status; }},
};

// Every usage mistake exits with 2, the message prefixed with the program's name and ending in a
// newline.
OptionsExit mistake(const QString &text) {
    return {QStringLiteral("server-console: %1\n").arg(text), 2};
}

// Without a value name the option is a flag; with one it takes a value shown under that name in
// the help.
QCommandLineOption option(const char *name, const char *description, const char *value = nullptr) {
    return value ? QCommandLineOption(QLatin1String(name), QLatin1String(description),
                                      QLatin1String(value))
                 : QCommandLineOption(QLatin1String(name), QLatin1String(description));
}

void describe(QCommandLineParser &parser) {
    parser.setApplicationDescription(
        QStringLiteral("Maintenance console for the hospital database: a clock, a daily backup "
                       "at 18:04:00 and a daily check and repair at 08:15:00."));
    // The help and version options are registered here, so parse() knows them and parseOptions()
    // can check for them.
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({
        option("config", "Read the settings from <file>.", "file"),
        option("headless", "Run the clock and the schedule without a window until SIGTERM, "
                           "SIGINT or SIGHUP."),
        option("run",
               "Run one operation without a window and exit with its outcome (0 done, 1 "
               "failed, 128+N stopped by signal N): backup, repair, stock-reset, cleanup, "
               "lab-restore, prune, verify, undo [ID] (put back what a stock reset, clean-up or "
               "lab restore changed; without ID the newest not undone), restore FILE, drill "
               "FILE (load the backup FILE into a throwaway server and check it), offsite (copy "
               "to the remote what it lacks), offsite-verify, offsite-prune, or offsite-fetch "
               "BACKUP (bring a backup back from the remote). Or 'status': print the health "
               "checks for monitoring and exit 0 OK, 1 WARNING, 2 CRITICAL or 3 UNKNOWN.",
               "operation"),
        option("dry-run", "With --run prune or offsite-prune: say what would be removed and "
                          "why, remove nothing. With --run undo: say what would be restored, "
                          "change nothing."),
        option("list", "With --run undo: list the undo records (id, operation, time, rows, "
                       "whether undone)."),
        option("identity",
               "With --run offsite-verify or offsite-fetch: the age private key <file> that "
               "decrypts the off-site copies (never a setting).",
               "file"),
        option("to",
               "With --run offsite-fetch: the folder the backup goes to (default: the backup "
               "folder).",
               "folder"),
        option("json", "With --run status: print one JSON object."),
        option("into",
               "With --run restore: load the backup into the database <name> (default: a new "
               "database <database>_restore_<stamp>).",
               "name"),
        option("replace", "With --run restore: restore into a database that holds tables."),
        option("i-know", "With --run restore --replace: allow the live database as the target."),
        option("force", "With --run restore: restore a file that has no manifest, without the "
                        "checks of its database and SHA-256. With --run undo: restore the rows "
                        "that changed since the operation too."),
        option("accounts", "With --run restore: load the backup's accounts, roles and grants "
                           "too, with the console's account."),
        option("at",
               "With --run restore and no FILE: restore the database as it was at <time> "
               "(\"YYYY-MM-DD HH:MM:SS[.ffffff]\", with a UTC offset such as +01:00 or Z, else "
               "in the local time zone): the newest good backup before it, then the binary-log "
               "archive up to it, nothing committed at or after it.",
               "time"),
        option("at-gtid",
               "With --run restore and no FILE: restore the database as it was just before the "
               "transaction <gtid> (domain-server-sequence): the newest good backup without it, "
               "then the binary-log archive up to it, that transaction left out.",
               "gtid"),
    });
}

// The mode and the operation of --run; a message when the operation is unknown.
std::optional<OptionsExit> readMode(const QCommandLineParser &parser, Options &options) {
    if (parser.isSet(QStringLiteral("run"))) {
        const QString name = parser.value(QStringLiteral("run"));
        // Status is not an Operation: the mode is set and options.operation keeps its default.
        if (name == QLatin1String("status")) {
            options.mode = Options::Mode::Status;
            return std::nullopt;
        }
        const std::optional<Operation> op = operationFromName(name);
        // The name is checked against the known operations, and an unknown one exits with 2.
        if (!op)
            return mistake(QStringLiteral("unknown operation '%1' for --run").arg(name));
        options.mode = Options::Mode::Run;
        options.operation = *op;
    } else if (parser.isSet(QStringLiteral("headless"))) {
        options.mode = Options::Mode::Headless;
    }
    return std::nullopt;
}

// A drill, a restore and a fetch name the backup they work on; nothing else takes an
// argument.
std::optional<OptionsExit> readFile(const QCommandLineParser &parser, Options &options) {
    // Arguments are taken from this list as they are used; any left at the end is reported as
    // unexpected.
    QStringList positional = parser.positionalArguments();
    const bool fetches = runs(options, {Operation::OffsiteFetch});
    const bool pointInTime =
        parser.isSet(QStringLiteral("at")) || parser.isSet(QStringLiteral("at-gtid"));
    // A point-in-time restore chooses its own backup, so a FILE beside --at or --at-gtid is a
    // mistake rather than being ignored.
    if (restores(options) && pointInTime && !positional.isEmpty())
        return mistake(QStringLiteral("--at and --at-gtid pick the backup themselves: give no "
                                      "FILE"));
    // Drill, restore and fetch each need one positional argument, except a restore with --at or
    // --at-gtid. For example, --run restore alone gives "--run restore needs the backup file:
    // --run restore FILE (or --at TIME, --at-gtid GTID)".
    if (runs(options, {Operation::Drill, Operation::Restore, Operation::OffsiteFetch}) &&
        !(restores(options) && pointInTime)) {
        const QString name = operationName(options.operation);
        if (positional.isEmpty())
            return mistake(QStringLiteral("--run %1 needs the backup file: --run %1 FILE%2")
                               .arg(name, restores(options)
                                              ? QStringLiteral(" (or --at TIME, --at-gtid GTID)")
                                              : QString()));
        // The reference picks the field that the argument fills: the restore's file, the backup to
        // fetch, or the drill's file.
        QString &file = restores(options) ? options.restore.file
                        : fetches         ? options.fetchBackup
                                          : options.drillFile;
        file = positional.takeFirst();
    }
    if (runs(options, {Operation::Undo}) && !positional.isEmpty()) {
        // The undo id is optional; when given it must read as a record's start time through
        // UndoFiles::startOf and contain no slash.
        options.undo.id = positional.takeFirst();
        if (!UndoFiles::startOf(options.undo.id).isValid() ||
            options.undo.id.contains(QLatin1Char('/')))
            return mistake(QStringLiteral("'%1' is not the id of an undo record (--run undo --list "
                                          "shows them)")
                               .arg(options.undo.id));
    }
    // The remote holds backups by name: a path would reach outside the folder.
    if (fetches && (options.fetchBackup.contains(QLatin1Char('/')) ||
                    options.fetchBackup.startsWith(QLatin1Char('.'))))
        return mistake(QStringLiteral("--run offsite-fetch needs a backup's name, not a path: '%1'")
                           .arg(options.fetchBackup));
    // The key is checked here, and not only by the table, because a fetch cannot go ahead without
    // it.
    if (fetches && !parser.isSet(QStringLiteral("identity")))
        return mistake(
            QStringLiteral("--run offsite-fetch needs the private key: --identity FILE"));
    // For example, a second FILE, or any argument to an operation that takes none.
    if (!positional.isEmpty())
        return mistake(QStringLiteral("unexpected argument '%1'").arg(positional.first()));
    return std::nullopt;
}

// --at and --at-gtid: one of them, each of its form.
std::optional<OptionsExit> readPointInTime(const QCommandLineParser &parser, Options &options) {
    const bool at = parser.isSet(QStringLiteral("at"));
    const bool atGtid = parser.isSet(QStringLiteral("at-gtid"));
    // Both together are refused before either form is read.
    if (at && atGtid)
        return mistake(QStringLiteral("--at and --at-gtid: give one of them"));
    QString problem;
    if (at) {
        // A time that does not parse exits with the parser's own explanation.
        options.restore.at = parsePointInTime(parser.value(QStringLiteral("at")), &problem);
        if (!options.restore.at)
            return mistake(QStringLiteral("--at: %1").arg(problem));
    }
    if (atGtid) {
        options.restore.atGtid = parser.value(QStringLiteral("at-gtid"));
        // Only the form of the GTID is checked here; whether the archive holds it is not.
        if (!Gtid::parse(options.restore.atGtid))
            return mistake(QStringLiteral("--at-gtid: '%1' is not a GTID such as 0-1-2345")
                               .arg(options.restore.atGtid));
    }
    return std::nullopt;
}

} // namespace

std::variant<Options, OptionsExit> parseOptions(const QStringList &arguments) {
    QCommandLineParser parser;
    describe(parser);
    // Qt's own errors, such as an unknown option or a missing value, exit with 2 and point to
    // --help.
    if (!parser.parse(arguments))
        return OptionsExit{QStringLiteral("server-console: %1\nTry 'server-console --help'.\n")
                               .arg(parser.errorText()),
                           2};
    if (parser.isSet(QStringLiteral("help")))
        return OptionsExit{parser.helpText().replace(QStringLiteral("<executable_name>"),
                                                     QStringLiteral("server-console")),
                           0};
    if (parser.isSet(QStringLiteral("version")))
        return OptionsExit{QStringLiteral("server-console %1\n").arg(QLatin1String(SC_VERSION)), 0};

    Options options;
    // readMode comes first because readFile decides by the mode and the operation it sets.
    for (const auto read : {readMode, readFile})
        if (std::optional<OptionsExit> exit = read(parser, options))
            return *exit;
    // The plain values are copied without checks here; the checks that depend on them follow
    // below.
    options.config = parser.value(QStringLiteral("config"));
    options.dryRun = parser.isSet(QStringLiteral("dry-run"));
    options.json = parser.isSet(QStringLiteral("json"));
    options.identity = parser.value(QStringLiteral("identity"));
    options.fetchFolder = parser.value(QStringLiteral("to"));
    options.restore.into = parser.value(QStringLiteral("into"));
    options.restore.replace = parser.isSet(QStringLiteral("replace"));
    options.restore.iKnow = parser.isSet(QStringLiteral("i-know"));
    options.restore.force = parser.isSet(QStringLiteral("force"));
    options.restore.accounts = parser.isSet(QStringLiteral("accounts"));
    options.listUndo = parser.isSet(QStringLiteral("list"));
    // Undo gets its own dry-run and force only when it is the operation run, so a prune's
    // --dry-run stays in options.dryRun alone.
    options.undo.dryRun = options.dryRun && runs(options, {Operation::Undo});
    options.undo.force = options.restore.force && runs(options, {Operation::Undo});
    // --list conflicts only within undo; --list given without --run undo passes here and is
    // refused by the table.
    if (options.listUndo && (!options.undo.id.isEmpty() || options.dryRun || options.restore.force))
        return mistake(QStringLiteral("--list goes only with --run undo, without an id, "
                                      "--dry-run or --force"));

    // The first rule broken, in table order, is reported. --i-know has two rows: without --run
    // restore the restore row speaks first, and with it but without --replace the second row does.
    for (const GoesOnlyWith &rule : kGoesOnlyWith)
        if (parser.isSet(QLatin1String(rule.option)) && !rule.allowed(options))
            return mistake(QStringLiteral("--%1 goes only with %2")
                               .arg(QLatin1String(rule.option), QLatin1String(rule.with)));
    // This runs after the table, so --at outside a restore is reported as misplaced before its
    // form is checked.
    if (std::optional<OptionsExit> exit = readPointInTime(parser, options))
        return *exit;
    // The name is checked only when --into was given, since an empty value means the default
    // database.
    if (parser.isSet(QStringLiteral("into")))
        if (const QString problem = RestoreLoad::databaseNameProblem(options.restore.into);
            !problem.isEmpty())
            return mistake(QStringLiteral("--into: %1").arg(problem));
    return options;
}

} // namespace sc
