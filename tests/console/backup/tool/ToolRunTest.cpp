#include "backup/tool/ToolRun.h"
#include "backup/tool/ToolMessages.h"
#include "console/backup/BackupSetSupport.h"
#include "console/backup/ToolTestSupport.h"
#include "support/TestSupport.h"
#include "support/ThrowawayServer.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace sc {
namespace {

ToolRun::Outcome runToEnd(ToolRun &tool) {
    ToolRun::Outcome outcome;
    QObject::connect(&tool, &ToolRun::ended, &tool,
                     [&outcome](const ToolRun::Outcome &ended) { outcome = ended; });
    QSignalSpy ended(&tool, &ToolRun::ended);
    tool.start();
    EXPECT_TRUE(!ended.isEmpty() || test::waitForSignal(ended));
    return outcome;
}

// Each tool on a frozen server (it keeps its socket but runs nothing) is stopped after
// database/read_timeout without progress, with the reason; a tool that is only silent while
// its server answers runs on.
TEST(ToolRunWatchdog, AToolOnAFrozenServerIsStoppedAfterTheReadTimeout) {
    SC_REQUIRE_TEST_DATABASE(config);
    test::ThrowawayServer server;
    const Settings settings = Settings::load(server.config());
    ClientTarget target = ClientTarget::of(settings);
    target.readTimeout = 2;
    struct Case {
        QString program;
        QStringList arguments;
    } cases[] = {
        {settings.tools.dump, {settings.database.name}},
        {settings.tools.check, {QStringLiteral("--all-databases")}},
        {settings.tools.client, {QStringLiteral("--execute=SELECT 1")}},
    };
    {
        // Silent for twice the bound, the server answering all along.
        ToolRun busy(target, settings.tools.client, {QStringLiteral("--execute=SELECT SLEEP(4)")});
        const ToolRun::Outcome outcome = runToEnd(busy);
        EXPECT_TRUE(outcome.succeeded()) << outcome.reason().toStdString();
    }
    server.freeze();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.program.toStdString());
        ToolRun tool(target, c.program, c.arguments);
        const ToolRun::Outcome outcome = runToEnd(tool);
        EXPECT_FALSE(outcome.succeeded());
        EXPECT_TRUE(outcome.reason().startsWith(QLatin1String("the server stopped answering")))
            << outcome.reason().toStdString();
    }
    server.thaw();
}

// A tool killed by a signal says which.
TEST(ToolRunOutcome, AToolKilledByASignalNamesIt) {
    QTemporaryDir dir;
    const QString tool = test::writeScript(dir, QStringLiteral("tool"), "kill -9 $$\n");
    ToolRun run(ClientTarget{}, tool, {});
    EXPECT_EQ(runToEnd(run).reason().toStdString(), "the tool was killed by signal 9 (SIGKILL)");
}

// The client echoes a failing statement before its ERROR line: however long the echo, the ERROR
// line is kept, and neither the statement nor the quoted value reaches the reason.
TEST(ToolRunOutcome, ReasonsKeepTheErrorLineAndNoStatementOrValue) {
    QTemporaryDir dir;
    struct Case {
        const char *what;
        QByteArray said; // on standard error
        const char *reason;
    } cases[] = {
        {"long echo",
         "--------------\nINSERT INTO t VALUES ('P-10021'" + QByteArray(40000, 'x') +
             ")\n--------------\n\nERROR 1062 (23000) at line 7: Duplicate entry 'P-10021' for "
             "key 'PRIMARY'\n",
         "exit status 1: ERROR 1062 (23000) at line 7: Duplicate entry '...' for key 'PRIMARY'"},
        {"value on two lines",
         "ERROR 1366 (22007) at line 3: Incorrect integer value: 'P-10021\nx' "
         "for column `t`.`a` at row 1\n",
         "exit status 1: ERROR 1366 (22007) at line 3: Incorrect integer value: '..."},
        {"syntax",
         "ERROR 1064 (42000) at line 2: You have an error in your SQL syntax; check the "
         "manual near 'P-10021', 'Dr Fake')' at line 1\n",
         "exit status 1: ERROR 1064 (42000) at line 2: You have an error in your SQL syntax; check "
         "the manual near '...' at line 1"},
        {"no ERROR line",
         "--------------\nSELECT 'P-10021'\n--------------\nmariadb: unknown option\n",
         "exit status 1: mariadb: unknown option"},
        {"names stay", "ERROR 1146 (42S02) at line 9: Table 'db.no_such' doesn't exist\n",
         "exit status 1: ERROR 1146 (42S02) at line 9: Table 'db.no_such' doesn't exist"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        test::writeFile(dir.filePath(QStringLiteral("said")), c.said);
        const QString tool = test::writeScript(
            dir, QStringLiteral("tool"),
            QStringLiteral("cat %1 >&2\nexit 1\n").arg(dir.filePath(QStringLiteral("said"))));
        ToolRun run(ClientTarget{}, tool, {});
        const QString reason = runToEnd(run).reason();
        EXPECT_EQ(reason.toStdString(), c.reason);
        EXPECT_FALSE(reason.contains(QLatin1String("P-10021")));
    }
}

} // namespace
} // namespace sc
