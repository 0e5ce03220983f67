/*
 * Tests parseOptions, which reads a whole argument list with the program name first and returns
 * either the Options to act on or an OptionsExit holding an exit status and the text to print. The
 * first test is a table of command lines that must stop before anything runs: status 0 for
 * --version and --help, 2 for each misuse, with the message matched whole or in part. The second
 * parses valid lines and checks that each mode, operation, flag, file and moment lands in its
 * field. Together they pin which options go with which --run operation and how --at and --at-gtid
 * text is read.
 */
#include "app/Options.h"

#include <gtest/gtest.h>

namespace sc {
namespace {

// Puts the program name first, as the parser expects, so the cases list only the options.
std::variant<Options, OptionsExit> parse(const QStringList &arguments) {
    return parseOptions(QStringList{QStringLiteral("server-console")} + arguments);
}

// A command line that ends before anything starts: its exit status and what it prints (all of
// it where the row ends with a newline, else a part of it).
TEST(OptionsTest, WhatEndsTheCommandLineAndItsExitStatus) {
    // One command line, the status it must exit with and the text it must print.
    struct Case {
        QStringList arguments;
        int status;
        const char *text;
    };
    // A name of 65 characters, which --into refuses; the expected text shows that the message
    // quotes the name.
    const QString longName(65, QLatin1Char('d'));
    // From the rows: an option that belongs to certain operations is refused elsewhere with a
    // message naming them; a second positional argument is unexpected; an undo id must look like
    // the dated id and may hold no path; offsite-fetch wants a bare backup name and a key; --at
    // takes date, space and time with up to six fraction digits and an offset in range; --at-gtid
    // takes a single three-part GTID with no sign. When a line breaks two rules, the rows show
    // which message wins, e.g. --list with --force gets the longer --list message.
    const Case cases[] = {
        {{QStringLiteral("--version")}, 0, "server-console 1."},
        {{QStringLiteral("--help")}, 0, "--headless"},
        {{QStringLiteral("--help")}, 0, "--run restore: restore a file that has no manifest"},
        {{QStringLiteral("--bogus")},
         2,
         "server-console: Unknown option 'bogus'.\nTry 'server-console --help'.\n"},
        {{QStringLiteral("--run")},
         2,
         "server-console: Missing value after '--run'.\nTry 'server-console --help'.\n"},
        {{QStringLiteral("--run"), QStringLiteral("format-disk")},
         2,
         "server-console: unknown operation 'format-disk' for --run\n"},
        {{QStringLiteral("stray")}, 2, "server-console: unexpected argument 'stray'\n"},
        {{QStringLiteral("--headless"), QStringLiteral("stray")},
         2,
         "server-console: unexpected argument 'stray'\n"},
        {{QStringLiteral("--run"), QStringLiteral("backup"), QStringLiteral("--dry-run")},
         2,
         "server-console: --dry-run goes only with --run prune, --run offsite-prune or --run "
         "undo\n"},
        {{QStringLiteral("--dry-run")},
         2,
         "server-console: --dry-run goes only with --run prune, --run offsite-prune or --run "
         "undo\n"},
        {{QStringLiteral("--list")}, 2, "server-console: --list goes only with --run undo\n"},
        {{QStringLiteral("--run"), QStringLiteral("prune"), QStringLiteral("--list")},
         2,
         "server-console: --list goes only with --run undo\n"},
        {{QStringLiteral("--run"), QStringLiteral("undo"), QStringLiteral("--list"),
          QStringLiteral("--force")},
         2,
         "server-console: --list goes only with --run undo, without an id, --dry-run or "
         "--force\n"},
        {{QStringLiteral("--run"), QStringLiteral("undo"), QStringLiteral("--list"),
          QStringLiteral("20261213-141500.250-cleanup")},
         2,
         "server-console: --list goes only with --run undo, without an id, --dry-run or "
         "--force\n"},
        {{QStringLiteral("--run"), QStringLiteral("undo"), QStringLiteral("latest")},
         2,
         "server-console: 'latest' is not the id of an undo record (--run undo --list shows "
         "them)\n"},
        {{QStringLiteral("--run"), QStringLiteral("undo"),
          QStringLiteral("20261213-141500.250-x/../y")},
         2,
         "is not the id of an undo record"},
        {{QStringLiteral("--run"), QStringLiteral("undo"),
          QStringLiteral("20261213-141500.250-cleanup"),
          QStringLiteral("20261213-141501.250-cleanup")},
         2,
         "server-console: unexpected argument '20261213-141501.250-cleanup'\n"},
        {{QStringLiteral("--run"), QStringLiteral("drill")},
         2,
         "server-console: --run drill needs the backup file: --run drill FILE\n"},
        {{QStringLiteral("--run"), QStringLiteral("drill"), QStringLiteral("a.sql"),
          QStringLiteral("b.sql")},
         2,
         "server-console: unexpected argument 'b.sql'\n"},
        {{QStringLiteral("--run"), QStringLiteral("backup"), QStringLiteral("a.sql")},
         2,
         "server-console: unexpected argument 'a.sql'\n"},
        {{QStringLiteral("--run"), QStringLiteral("restore")},
         2,
         "server-console: --run restore needs the backup file: --run restore FILE (or --at "
         "TIME, --at-gtid GTID)\n"},
        {{QStringLiteral("--run"), QStringLiteral("restore"), QStringLiteral("a.sql"),
          QStringLiteral("b.sql")},
         2,
         "server-console: unexpected argument 'b.sql'\n"},
        {{QStringLiteral("--run"), QStringLiteral("verify"), QStringLiteral("--into"),
          QStringLiteral("x")},
         2,
         "server-console: --into goes only with --run restore\n"},
        {{QStringLiteral("--replace")},
         2,
         "server-console: --replace goes only with --run restore\n"},
        {{QStringLiteral("--force")},
         2,
         "server-console: --force goes only with --run restore or --run undo\n"},
        {{QStringLiteral("--run"), QStringLiteral("backup"), QStringLiteral("--accounts")},
         2,
         "server-console: --accounts goes only with --run restore\n"},
        {{QStringLiteral("--run"), QStringLiteral("drill"), QStringLiteral("a.sql"),
          QStringLiteral("--i-know")},
         2,
         "server-console: --i-know goes only with --run restore\n"},
        {{QStringLiteral("--run"), QStringLiteral("restore"), QStringLiteral("a.sql"),
          QStringLiteral("--i-know")},
         2,
         "server-console: --i-know goes only with --replace\n"},
        {{QStringLiteral("--json")}, 2, "server-console: --json goes only with --run status\n"},
        {{QStringLiteral("--run"), QStringLiteral("offsite-fetch"), QStringLiteral("--identity"),
          QStringLiteral("k")},
         2,
         "server-console: --run offsite-fetch needs the backup file: --run offsite-fetch FILE\n"},
        {{QStringLiteral("--run"), QStringLiteral("offsite-fetch"), QStringLiteral("B.sql")},
         2,
         "server-console: --run offsite-fetch needs the private key: --identity FILE\n"},
        {{QStringLiteral("--run"), QStringLiteral("offsite-fetch"), QStringLiteral("../B.sql"),
          QStringLiteral("--identity"), QStringLiteral("k")},
         2,
         "server-console: --run offsite-fetch needs a backup's name, not a path: '../B.sql'\n"},
        {{QStringLiteral("--run"), QStringLiteral("verify"), QStringLiteral("--identity"),
          QStringLiteral("k")},
         2,
         "server-console: --identity goes only with --run offsite-verify or --run "
         "offsite-fetch\n"},
        {{QStringLiteral("--run"), QStringLiteral("offsite-verify"), QStringLiteral("--to"),
          QStringLiteral("/tmp")},
         2,
         "server-console: --to goes only with --run offsite-fetch\n"},
        {{QStringLiteral("--run"), QStringLiteral("backup"), QStringLiteral("--json")},
         2,
         "server-console: --json goes only with --run status\n"},
        {{QStringLiteral("--run"), QStringLiteral("restore"), QStringLiteral("a.sql"),
          QStringLiteral("--into"), longName},
         2,
         "server-console: --into: \"ddd"},
        {{QStringLiteral("--run"), QStringLiteral("restore"), QStringLiteral("a.sql"),
          QStringLiteral("--into"), QStringLiteral("x`; DROP DATABASE hospital; --")},
         2,
         "is not a database name this console restores into"},
        {{QStringLiteral("--run"), QStringLiteral("backup"), QStringLiteral("--at"),
          QStringLiteral("2026-12-13 11:00:00")},
         2,
         "server-console: --at goes only with --run restore\n"},
        {{QStringLiteral("--at-gtid"), QStringLiteral("0-1-5")},
         2,
         "server-console: --at-gtid goes only with --run restore\n"},
        {{QStringLiteral("--run"), QStringLiteral("restore"), QStringLiteral("b.sql"),
          QStringLiteral("--at"), QStringLiteral("2026-12-13 11:00:00")},
         2,
         "server-console: --at and --at-gtid pick the backup themselves: give no FILE\n"},
        {{QStringLiteral("--run"), QStringLiteral("restore"), QStringLiteral("--at"),
          QStringLiteral("2026-12-13 11:00:00"), QStringLiteral("--at-gtid"),
          QStringLiteral("0-1-5")},
         2,
         "server-console: --at and --at-gtid: give one of them\n"},
        {{QStringLiteral("--run"), QStringLiteral("restore"), QStringLiteral("--at"),
          QStringLiteral("yesterday")},
         2,
         "--at: 'yesterday' is not a time"},
        {{QStringLiteral("--run"), QStringLiteral("restore"), QStringLiteral("--at"),
          QStringLiteral("2026-12-13T11:00:00")},
         2,
         "is not a time"},
        {{QStringLiteral("--run"), QStringLiteral("restore"), QStringLiteral("--at"),
          QStringLiteral("2026-02-30 11:00:00")},
         2,
         "is not a time"},
        {{QStringLiteral("--run"), QStringLiteral("restore"), QStringLiteral("--at"),
          QStringLiteral("2026-12-13 11:00:00.1234567")},
         2,
         "is not a time"},
        {{QStringLiteral("--run"), QStringLiteral("restore"), QStringLiteral("--at"),
          QStringLiteral("2026-12-13 11:00:00+25:00")},
         2,
         "offset +25:00 is out of range"},
        {{QStringLiteral("--run"), QStringLiteral("restore"), QStringLiteral("--at-gtid"),
          QStringLiteral("0-1")},
         2,
         "--at-gtid: '0-1' is not a GTID"},
        {{QStringLiteral("--run"), QStringLiteral("restore"), QStringLiteral("--at-gtid"),
          QStringLiteral("0-1-+5")},
         2,
         "is not a GTID"},
        {{QStringLiteral("--run"), QStringLiteral("restore"), QStringLiteral("--at-gtid"),
          QStringLiteral("0-1-5,0-1-6")},
         2,
         "is not a GTID"},
    };
    // Each case must end the parse; the text's last character decides whether it is checked whole
    // or in part.
    for (const Case &c : cases) {
        // Names the failing command line in the report.
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const auto parsed = parse(c.arguments);
        const auto *exit = std::get_if<OptionsExit>(&parsed);
        // ASSERT leaves the whole test at the first case that parses as valid, since its exit
        // would be null.
        ASSERT_NE(exit, nullptr);
        EXPECT_EQ(exit->status, c.status);
        const QString text = QString::fromUtf8(c.text);
        // A row ending in a newline is the full text: "--bogus" must print exactly its two lines,
        // while "--help" need only contain "--headless".
        if (text.endsWith(QLatin1Char('\n')))
            EXPECT_EQ(exit->text.toStdString(), c.text);
        else
            EXPECT_TRUE(exit->text.contains(text)) << exit->text.toStdString();
    }
}

// What a valid command line asks for reaches the options whole.
TEST(OptionsTest, AValidCommandLineGivesWhatItAsks) {
    // On a refused line the lambda records a failure with the parser's text and returns default
    // Options, so the checks after it fail instead of reading the wrong alternative.
    const auto options = [](const QStringList &arguments) {
        const auto parsed = parse(arguments);
        EXPECT_TRUE(std::holds_alternative<Options>(parsed))
            << std::get<OptionsExit>(parsed).text.toStdString();
        return std::holds_alternative<Options>(parsed) ? std::get<Options>(parsed) : Options();
    };
    using Mode = Options::Mode;

    // No arguments at all opens the window.
    EXPECT_EQ(options({}).mode, Mode::Window);
    const Options headless = options(
        {QStringLiteral("--headless"), QStringLiteral("--config"), QStringLiteral("/etc/x.conf")});
    EXPECT_EQ(headless.mode, Mode::Headless);
    // --config's value is kept as given.
    EXPECT_EQ(headless.config, QStringLiteral("/etc/x.conf"));
    // --run wins over --headless.
    const Options run = options(
        {QStringLiteral("--headless"), QStringLiteral("--run"), QStringLiteral("stock-reset")});
    EXPECT_EQ(run.mode, Mode::Run);
    // The operation name maps to its enum value: "stock-reset" to StockReset.
    EXPECT_EQ(run.operation, Operation::StockReset);

    const Options prune =
        options({QStringLiteral("--run"), QStringLiteral("prune"), QStringLiteral("--dry-run")});
    EXPECT_EQ(prune.operation, Operation::Prune);
    EXPECT_TRUE(prune.dryRun);
    const Options status =
        options({QStringLiteral("--run"), QStringLiteral("status"), QStringLiteral("--json")});
    // --run status gives a mode of its own rather than Run, and --json is allowed only there.
    EXPECT_EQ(status.mode, Mode::Status);
    EXPECT_TRUE(status.json);
    const Options fetch =
        options({QStringLiteral("--run"), QStringLiteral("offsite-fetch"), QStringLiteral("B.sql"),
                 QStringLiteral("--identity"), QStringLiteral("/k"), QStringLiteral("--to"),
                 QStringLiteral("/restore")});
    // offsite-fetch's backup name, key and target folder each land in a field of their own.
    EXPECT_EQ(fetch.operation, Operation::OffsiteFetch);
    EXPECT_EQ(fetch.fetchBackup, QStringLiteral("B.sql"));
    EXPECT_EQ(fetch.identity, QStringLiteral("/k"));
    EXPECT_EQ(fetch.fetchFolder, QStringLiteral("/restore"));
    // --dry-run goes with offsite-prune as well as with prune.
    EXPECT_TRUE(options({QStringLiteral("--run"), QStringLiteral("offsite-prune"),
                         QStringLiteral("--dry-run")})
                    .dryRun);
    const Options drill = options({QStringLiteral("--run"), QStringLiteral("drill"),
                                   QStringLiteral("BACKUP20240101180400.sql")});
    EXPECT_EQ(drill.operation, Operation::Drill);
    // drill keeps its file name as given.
    EXPECT_EQ(drill.drillFile, QStringLiteral("BACKUP20240101180400.sql"));

    // All of the restore flags together are accepted; --i-know passes only because --replace is
    // there too.
    const Options restore = options({QStringLiteral("--run"), QStringLiteral("restore"),
                                     QStringLiteral("b.sql"), QStringLiteral("--into"),
                                     QStringLiteral("hospital_copy"), QStringLiteral("--replace"),
                                     QStringLiteral("--i-know"), QStringLiteral("--force")});
    EXPECT_EQ(restore.mode, Mode::Run);
    EXPECT_EQ(restore.operation, Operation::Restore);
    EXPECT_EQ(restore.restore.file, QStringLiteral("b.sql"));
    EXPECT_EQ(restore.restore.into, QStringLiteral("hospital_copy"));
    EXPECT_TRUE(restore.restore.replace);
    EXPECT_TRUE(restore.restore.iKnow);
    EXPECT_TRUE(restore.restore.force);
    const Options plain =
        options({QStringLiteral("--run"), QStringLiteral("restore"), QStringLiteral("b.sql")});
    // Without flags, a restore names no other database and sets none of the flags.
    EXPECT_TRUE(plain.restore.into.isEmpty());
    EXPECT_FALSE(plain.restore.replace || plain.restore.iKnow || plain.restore.force ||
                 plain.restore.accounts);
    EXPECT_TRUE(options({QStringLiteral("--run"), QStringLiteral("restore"),
                         QStringLiteral("b.sql"), QStringLiteral("--accounts")})
                    .restore.accounts);

    const Options undo = options({QStringLiteral("--run"), QStringLiteral("undo"),
                                  QStringLiteral("20261213-141500.250-cleanup"),
                                  QStringLiteral("--dry-run"), QStringLiteral("--force")});
    // Undo's id, --dry-run and --force fill the undo fields, which are apart from the top-level
    // dryRun that prune sets.
    EXPECT_EQ(undo.operation, Operation::Undo);
    EXPECT_EQ(undo.undo.id, QStringLiteral("20261213-141500.250-cleanup"));
    EXPECT_TRUE(undo.undo.dryRun && undo.undo.force && !undo.listUndo);
    const Options newest = options({QStringLiteral("--run"), QStringLiteral("undo")});
    // Without an id, undo keeps the id empty and its flags off.
    EXPECT_TRUE(newest.undo.id.isEmpty());
    EXPECT_FALSE(newest.undo.dryRun || newest.undo.force);
    EXPECT_TRUE(options({QStringLiteral("--run"), QStringLiteral("undo"), QStringLiteral("--list")})
                    .listUndo);
    // A restore's --force is not an undo's.
    EXPECT_FALSE(restore.undo.force);
    // A moment with its offset, to the millisecond; without one, in the local zone.
    const Options at =
        options({QStringLiteral("--run"), QStringLiteral("restore"), QStringLiteral("--at"),
                 QStringLiteral("2026-12-13 11:00:00.250400+01:00"), QStringLiteral("--into"),
                 QStringLiteral("before_reset")});
    // 11:00:00.250400 at +01:00 is 10:00:00.250 UTC, because the last three fraction digits are
    // dropped; with --at no file is set, and pointInTime holds.
    ASSERT_TRUE(at.restore.at);
    EXPECT_EQ(at.restore.at->toUTC(),
              QDateTime(QDate(2026, 12, 13), QTime(10, 0, 0, 250), Qt::UTC));
    EXPECT_TRUE(at.restore.file.isEmpty());
    EXPECT_TRUE(at.restore.pointInTime());
    const Options utc = options({QStringLiteral("--run"), QStringLiteral("restore"),
                                 QStringLiteral("--at"), QStringLiteral("2026-12-13 11:00:00Z")});
    // A trailing Z reads the time as UTC.
    EXPECT_EQ(utc.restore.at->toUTC(), QDateTime(QDate(2026, 12, 13), QTime(11, 0), Qt::UTC));
    const Options local = options({QStringLiteral("--run"), QStringLiteral("restore"),
                                   QStringLiteral("--at"), QStringLiteral("2026-12-13 11:00:00")});
    // Without an offset or Z the time is read in the local zone, so it is compared in local time.
    EXPECT_EQ(local.restore.at->toLocalTime(), QDateTime(QDate(2026, 12, 13), QTime(11, 0)));
    // The GTID is stored as the text given.
    EXPECT_EQ(options({QStringLiteral("--run"), QStringLiteral("restore"),
                       QStringLiteral("--at-gtid"), QStringLiteral("0-1-42")})
                  .restore.atGtid,
              QStringLiteral("0-1-42"));
}

} // namespace
} // namespace sc
