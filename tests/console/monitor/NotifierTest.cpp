#include "monitor/Notifier.h"
#include "HttpListener.h"
#include "monitor/WebhookNotification.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace sc {
namespace {

Notification backupFailed() {
    return {
        QStringLiteral("backup"), QStringLiteral("failed"),
        QStringLiteral("the backup folder /srv/backup does not exist"),
        QStringLiteral("[db1] backup failed"),
        QStringLiteral("backup on db1 failed at 2026-12-13 18:04:00.\nReason: it's \"gone\"\n")};
}

// Short limits, so that a test of the timeouts and retries takes a few seconds.
DeliveryLimits quick() { return {2000ms, 1000ms, 3, 100ms}; }

// Runs the event loop until the notifier has ended every delivery; what it recorded as
// undeliverable.
QList<RunRecord> deliver(Notifier &notifier, const Notification &n, int *ticks = nullptr) {
    QList<RunRecord> failed;
    QObject::connect(&notifier, &Notifier::undeliverable,
                     [&](const RunRecord &r) { failed.append(r); });
    QSignalSpy idle(&notifier, &Notifier::idle);
    // A timer of the same event loop: it fires while the delivery waits, or the loop is blocked.
    QTimer tick;
    int fired = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++fired; });
    tick.start(50);
    notifier.send(n);
    EXPECT_TRUE(notifier.isBusy());
    EXPECT_TRUE(idle.wait(30000));
    EXPECT_FALSE(notifier.isBusy());
    if (ticks)
        *ticks = fired;
    return failed;
}

class NotifyCommand : public ::testing::Test {
protected:
    // A script at dir/name with body, executable.
    QString script(const char *name, const QByteArray &body) {
        const QString path = dir.filePath(QLatin1String(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body);
        file.close();
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return path;
    }
    QByteArray read(const char *name) {
        QFile file(dir.filePath(QLatin1String(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }
    QTemporaryDir dir;
};

// The words of the command, then the subject; the message on stdin; the facts in the
// environment. No shell sees the words: a quote or a $ in them reaches the program as it is.
TEST_F(NotifyCommand, GetsSubjectMessageAndEnvironment) {
    const QString recorder = script(
        "record",
        "cd \"$(dirname \"$0\")\"\nfor a in \"$@\"; do printf '%s|' \"$a\"; done > args\n"
        "cat > stdin\nprintf '%s\\n' \"$SC_OPERATION\" \"$SC_OUTCOME\" \"$SC_REASON\" > env\n");
    Notifier notifier({recorder, QStringLiteral("-s"), QStringLiteral("$HOME 'x' ;")}, {}, quick());
    EXPECT_TRUE(deliver(notifier, backupFailed()).isEmpty());
    EXPECT_EQ(read("args"), "-s|$HOME 'x' ;|[db1] backup failed|");
    EXPECT_EQ(read("stdin"), backupFailed().message.toUtf8());
    EXPECT_EQ(read("env"), "backup\nfailed\nthe backup folder /srv/backup does not exist\n");
}

struct CommandFault {
    const char *name;
    const char *body; // of the script; nullptr: a program that does not exist
    const char *says;
    friend void PrintTo(const CommandFault &c, std::ostream *os) { *os << c.name; }
};

class NotifyCommandFault : public NotifyCommand,
                           public ::testing::WithParamInterface<CommandFault> {};

// A command that cannot deliver is a log line and a journal record, and the loop runs on.
TEST_P(NotifyCommandFault, IsRecordedAsUndeliverable) {
    const QString program = GetParam().body ? script("notify", GetParam().body)
                                            : dir.filePath(QStringLiteral("no-such-program"));
    Notifier notifier({program}, {}, quick());
    int ticks = 0;
    const QList<RunRecord> failed = deliver(notifier, backupFailed(), &ticks);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0].operation, QStringLiteral("notify"));
    EXPECT_EQ(failed[0].event, RunRecord::Event::Outcome);
    EXPECT_FALSE(failed[0].ok);
    EXPECT_TRUE(failed[0].reason.contains(QLatin1String(GetParam().says)))
        << failed[0].reason.toStdString();
    EXPECT_TRUE(failed[0].reason.contains(QStringLiteral("backup failed")))
        << failed[0].reason.toStdString();
    EXPECT_TRUE(failed[0].time.isValid());
    if (QByteArray(GetParam().name) == "hangs") {
        EXPECT_GE(ticks, 20); // the 2 s the command hung, the loop kept running
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, NotifyCommandFault,
    ::testing::Values(CommandFault{"missing", nullptr, "cannot start"},
                      CommandFault{"fails", "echo 'mail: no such user' >&2\nexit 3\n",
                                   "exited with status 3: mail: no such user"},
                      CommandFault{"hangs", "exec sleep 30\n", "killed: still running after 2 s"},
                      CommandFault{"killed", "kill -9 $$\n", "crashed"}),
    [](const auto &info) { return std::string(info.param.name); });

// Whether process pid still runs (a zombie waiting for its reaper does not).
bool running(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    return !text.mid(text.lastIndexOf(')') + 2).startsWith('Z');
}

// Whether pid is gone within a few seconds (the kill is at once; its reaping may take longer).
bool ends(pid_t pid) {
    for (int i = 0; i < 100 && running(pid); ++i)
        QTest::qWait(50);
    return !running(pid);
}

// A command that starts a program of its own (here a sleep in the background) and hangs: the
// program dies with the command, whether the timeout kills it or the notifier gives it up.
TEST_F(NotifyCommand, ItsChildrenDieWithIt) {
    const QString program = script("notify", "sleep 300 &\necho $! > \"$(dirname \"$0\")/child\"\n"
                                             "wait\n");
    for (const bool givenUp : {false, true}) {
        SCOPED_TRACE(givenUp ? "given up" : "timed out");
        QFile::remove(dir.filePath(QStringLiteral("child")));
        Notifier notifier({program}, {}, quick());
        QList<RunRecord> failed;
        QObject::connect(&notifier, &Notifier::undeliverable,
                         [&](const RunRecord &r) { failed.append(r); });
        QSignalSpy idle(&notifier, &Notifier::idle);
        Notification n = backupFailed();
        n.trigger = RunRecord::Trigger::CommandLine;
        notifier.send(n);
        ASSERT_TRUE(QTest::qWaitFor([&] { return read("child").endsWith('\n'); }, 10000));
        const pid_t child = read("child").trimmed().toInt();
        ASSERT_GT(child, 0);
        EXPECT_TRUE(running(child));
        if (givenUp) {
            notifier.giveUp(QStringLiteral("the console stopped"));
            EXPECT_EQ(idle.size(), 1);
        } else {
            EXPECT_TRUE(idle.wait(30000));
        }
        EXPECT_FALSE(notifier.isBusy());
        EXPECT_TRUE(ends(child)) << "process " << child << " outlived the notify command";
        ASSERT_EQ(failed.size(), 1);
        EXPECT_TRUE(failed[0].reason.contains(
            QLatin1String(givenUp ? "the console stopped" : "killed: still running after 2 s")))
            << failed[0].reason.toStdString();
        // The run the notification tells of was started from the command line.
        EXPECT_EQ(failed[0].trigger, RunRecord::Trigger::CommandLine);
    }
}

// A webhook still retrying is given up at once, and told as undelivered.
TEST(WebhookGivenUp, IsRecordedAsUndeliverable) {
    test::HttpListener listener({500});
    Notifier notifier({}, listener.url(QStringLiteral("/x")), {10000ms, 10000ms, 3, 10000ms});
    QList<RunRecord> failed;
    QObject::connect(&notifier, &Notifier::undeliverable,
                     [&](const RunRecord &r) { failed.append(r); });
    notifier.send(backupFailed());
    ASSERT_TRUE(QTest::qWaitFor([&] { return listener.requests().size() == 1; }, 10000));
    notifier.giveUp(QStringLiteral("the console stopped"));
    EXPECT_FALSE(notifier.isBusy());
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed[0].reason.contains(QStringLiteral("the console stopped")))
        << failed[0].reason.toStdString();
    EXPECT_EQ(failed[0].trigger, RunRecord::Trigger::Schedule);
}

struct WebhookCase {
    const char *name;
    QList<int> statuses; // the listener's answers in turn; 0: none
    int requests;        // that the listener receives
    const char *problem; // nullptr: delivered
    friend void PrintTo(const WebhookCase &c, std::ostream *os) { *os << c.name; }
};

class Webhook : public ::testing::TestWithParam<WebhookCase> {};

// Posts the JSON document to a real listener on 127.0.0.1, retrying what fails up to three
// times; meanwhile the event loop keeps running.
TEST_P(Webhook, PostsAndRetries) {
    const WebhookCase &c = GetParam();
    test::HttpListener listener(c.statuses);
    Notifier notifier({}, listener.url(QStringLiteral("/hooks/T0SECRET?token=s3cr3t")), quick());
    int ticks = 0;
    const QList<RunRecord> failed = deliver(notifier, backupFailed(), &ticks);
    ASSERT_EQ(listener.requests().size(), c.requests);
    for (const auto &request : listener.requests()) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, "/hooks/T0SECRET?token=s3cr3t");
        EXPECT_EQ(request.headers.value("content-type"), "application/json");
        const QJsonObject json = QJsonDocument::fromJson(request.body).object();
        EXPECT_EQ(json.value("operation").toString(), QStringLiteral("backup"));
        EXPECT_EQ(json.value("outcome").toString(), QStringLiteral("failed"));
        EXPECT_EQ(json.value("subject").toString(), backupFailed().subject);
        EXPECT_EQ(json.value("message").toString(), backupFailed().message);
        EXPECT_EQ(json.value("reason").toString(), backupFailed().reason);
    }
    if (!c.problem) {
        EXPECT_TRUE(failed.isEmpty());
        return;
    }
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed[0].reason.contains(QLatin1String(c.problem)))
        << failed[0].reason.toStdString();
    EXPECT_TRUE(failed[0].reason.contains(QStringLiteral("(4 attempts)")))
        << failed[0].reason.toStdString();
    // The path and query of a webhook are often its password.
    EXPECT_FALSE(failed[0].reason.contains(QStringLiteral("SECRET")))
        << failed[0].reason.toStdString();
    EXPECT_FALSE(failed[0].reason.contains(QStringLiteral("s3cr3t")))
        << failed[0].reason.toStdString();
    // Waits of 100, 200 and 400 ms between the attempts at least, the loop running through.
    EXPECT_GE(ticks, 10);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, Webhook,
    ::testing::Values(WebhookCase{"ok", {200}, 1, nullptr},
                      WebhookCase{"no_content", {204}, 1, nullptr},
                      WebhookCase{"fails_twice_then_ok", {500, 500, 200}, 3, nullptr},
                      WebhookCase{"always_fails", {500}, 4, "HTTP status 500"},
                      WebhookCase{"not_found", {404}, 4, "HTTP status 404"},
                      WebhookCase{"never_answers", {0}, 4, "no answer within 1 s"}),
    [](const auto &info) { return std::string(info.param.name); });

// Nothing listens at the address: refused four times, told once.
TEST(WebhookUnreachable, IsRecordedAsUndeliverable) {
    QUrl url;
    {
        test::HttpListener closed({200});
        url = closed.url(QStringLiteral("/x"));
    }
    Notifier notifier({}, url, quick());
    const QList<RunRecord> failed = deliver(notifier, backupFailed());
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed[0].reason.contains(QStringLiteral("refused")))
        << failed[0].reason.toStdString();
}

// The command and the webhook are separate deliveries: one failing does not stop the other.
TEST_F(NotifyCommand, AndWebhookAreDeliveredSeparately) {
    test::HttpListener listener({200});
    Notifier notifier({dir.filePath(QStringLiteral("no-such-program"))},
                      listener.url(QStringLiteral("/")), quick());
    const QList<RunRecord> failed = deliver(notifier, backupFailed());
    EXPECT_EQ(listener.requests().size(), 1);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed[0].reason.contains(QStringLiteral("cannot start")));
}

} // namespace
} // namespace sc
