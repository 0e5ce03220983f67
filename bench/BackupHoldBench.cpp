// How long a backup holds the hospital's writers, and how long it takes, side by side:
//   (a) the dump tool with its defaults into a file
//   (b) the dump tool with --single-transaction into a file
//   (c) server-console --run backup, compression off
//   (d) server-console --run backup, zstd
// (the drill off, retention off). A database of --rows rows of one InnoDB table is made on a
// throwaway server of its own (scripts/local-db, never the test database) by INSERT ... SELECT
// doubling; during each case a writer commits one row every 20 ms, stamped with the client's
// time, on a connection of its own, and the longest a commit took is the case's hold. A plain
// program, not Google Benchmark: each case is one long run.
//
// With --rounds N the four cases run N times one after the other, and a summary gives each
// case's medians, its ratio to the same round's (b) taken per round, as the machine's pace
// drifts from one minute to the next.
//
//   backup_hold_bench [--rows N] [--rounds N] [--console PATH] [--dump PATH]

#include "Median.h"
#include "core/Settings.h"
#include "support/ThrowawayServer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <stdexcept>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const QString kDatabase = QStringLiteral("bench_backup");
constexpr int kWriteIntervalMs = 20;

QSqlDatabase connect(const sc::Settings &settings, const QString &name) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMARIADB"), name);
    db.setUserName(settings.database.user);
    db.setPassword(settings.database.password);
    db.setConnectOptions(QStringLiteral("UNIX_SOCKET=%1").arg(settings.tools.socket));
    if (!db.open())
        throw std::runtime_error("cannot connect: " + db.lastError().text().toStdString());
    return db;
}

void exec(QSqlDatabase &db, const QString &sql) {
    QSqlQuery query(db);
    if (!query.exec(sql))
        throw std::runtime_error(sql.left(80).toStdString() + ": " +
                                 query.lastError().text().toStdString());
}

// One row every 20 ms, each stamped with the client's time; the longest commit.
class Writer {
public:
    explicit Writer(const sc::Settings &settings) : settings_(settings) {}
    void start() {
        stop_ = false;
        longestUs_ = 0;
        longestAtMs_ = 0;
        writes_ = 0;
        thread_ = std::thread([this] { run(); });
    }
    void stop() {
        stop_ = true;
        thread_.join();
        if (!error_.empty())
            throw std::runtime_error("writer: " + error_);
    }
    double longestMs() const { return longestUs_ / 1000.0; }
    // When the longest write began, in ms after the writer started.
    qint64 longestAtMs() const { return longestAtMs_; }
    int writes() const { return writes_; }

private:
    void run() {
        {
            const QString name = QStringLiteral("writer");
            QSqlDatabase db = connect(settings_, name);
            exec(db, QStringLiteral("USE %1").arg(kDatabase));
            QSqlQuery insert(db);
            insert.prepare(QStringLiteral("INSERT INTO writes (client_time) VALUES (?)"));
            QElapsedTimer since;
            since.start();
            qint64 next = 0;
            while (!stop_) {
                insert.bindValue(0, QDateTime::currentDateTime());
                QElapsedTimer held;
                held.start();
                if (!insert.exec()) {
                    error_ = insert.lastError().text().toStdString();
                    break;
                }
                if (const qint64 us = held.nsecsElapsed() / 1000; us > longestUs_) {
                    longestUs_ = us;
                    longestAtMs_ = since.elapsed() - us / 1000;
                }
                ++writes_;
                next += kWriteIntervalMs;
                const qint64 wait = next - since.elapsed();
                if (wait > 0)
                    QThread::msleep(wait);
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("writer"));
    }

    const sc::Settings &settings_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    qint64 longestUs_ = 0;
    qint64 longestAtMs_ = 0;
    int writes_ = 0;
    std::string error_;
};

void fill(QSqlDatabase &db, qint64 rows) {
    exec(db, QStringLiteral("DROP DATABASE IF EXISTS %1").arg(kDatabase));
    exec(db, QStringLiteral("CREATE DATABASE %1").arg(kDatabase));
    exec(db, QStringLiteral("USE %1").arg(kDatabase));
    exec(db, QStringLiteral("CREATE TABLE sales (id INT AUTO_INCREMENT PRIMARY KEY, barcode "
                            "VARCHAR(32), productname VARCHAR(40), quantity INT, amount "
                            "DECIMAL(12,2), saledate DATETIME) ENGINE=InnoDB"));
    exec(db, QStringLiteral("CREATE TABLE writes (id INT AUTO_INCREMENT PRIMARY KEY, client_time "
                            "DATETIME(3)) ENGINE=InnoDB"));
    exec(db, QStringLiteral("INSERT INTO sales (barcode, productname, quantity, amount, saledate) "
                            "VALUES (MD5(1), 'paracetamol 500 mg tablets', 1, 2.50, NOW())"));
    for (qint64 have = 1; have < rows; have *= 2)
        exec(db,
             QStringLiteral("INSERT INTO sales (barcode, productname, quantity, amount, "
                            "saledate) SELECT MD5(id + %1), productname, quantity + MOD(id, 7), "
                            "amount + MOD(id, 100), saledate - INTERVAL id MINUTE FROM sales "
                            "LIMIT %2")
                 .arg(have)
                 .arg(std::min(have, rows - have)));
}

qint64 statusValue(QSqlDatabase &db, const QString &name) {
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SHOW GLOBAL STATUS LIKE '%1'").arg(name)) || !query.next())
        throw std::runtime_error("cannot read the status " + name.toStdString());
    return query.value(1).toLongLong();
}

// The fill's pages on disk and its undo purged before the first case: InnoDB writes them in the
// background for many seconds after a fill, and those writes would fall into the cases' time.
void settle(QSqlDatabase &db) {
    QElapsedTimer waited;
    waited.start();
    exec(db, QStringLiteral("SET GLOBAL innodb_max_dirty_pages_pct = 0"));
    while (statusValue(db, QStringLiteral("Innodb_buffer_pool_pages_dirty")) > 0 ||
           statusValue(db, QStringLiteral("Innodb_history_list_length")) > 0) {
        if (waited.elapsed() > 120000)
            throw std::runtime_error("InnoDB did not settle after the fill in 120 s");
        QThread::msleep(100);
    }
    exec(db, QStringLiteral("SET GLOBAL innodb_max_dirty_pages_pct = DEFAULT"));
    std::printf("InnoDB settled after the fill in %.1f s\n", waited.elapsed() / 1000.0);
}

struct Case {
    const char *name;
    QString program;
    QStringList arguments;
    QString output; // the dump tool's standard output goes here; empty: none
};

struct Result {
    double seconds = 0;
    double heldMs = 0;
};

Result runCase(const Case &c, Writer &writer) {
    // The dumps of the cases before are put on disk first: their write-back would otherwise
    // fall into this case's time.
    ::sync();
    QProcess process;
    process.setProgram(c.program);
    process.setArguments(c.arguments);
    if (!c.output.isEmpty())
        process.setStandardOutputFile(c.output);
    writer.start();
    QThread::msleep(200); // the writer's time before the case
    QElapsedTimer wall;
    wall.start();
    process.start();
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        writer.stop();
        throw std::runtime_error(std::string(c.name) +
                                 " failed: " + process.readAllStandardError().toStdString());
    }
    const double seconds = wall.elapsed() / 1000.0;
    QThread::msleep(200);
    writer.stop();
    // The writer starts 200 ms before the case.
    std::printf("| %s | %.2f s | %.1f ms at %.2f s | %d |\n", c.name, seconds, writer.longestMs(),
                (writer.longestAtMs() - 200) / 1000.0, writer.writes());
    std::fflush(stdout);
    return {seconds, writer.longestMs()};
}

// Per case over the rounds: the median wall time, the median of its ratio to the same round's
// (b), and the longest hold of any round.
void printSummary(const QList<QList<Result>> &rounds, const QList<Case> &cases) {
    constexpr int kBaseline = 1; // (b)
    std::printf("\n%lld rounds: | case | median wall time | median ratio to (b) of the same "
                "round | ratios | longest hold of any round |\n|---|---|---|---|---|\n",
                rounds.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        std::vector<double> seconds;
        std::vector<double> ratios;
        double held = 0;
        QString each;
        for (const QList<Result> &round : rounds) {
            seconds.push_back(round[i].seconds);
            ratios.push_back(round[i].seconds / round[kBaseline].seconds);
            held = std::max(held, round[i].heldMs);
            each +=
                QStringLiteral("%1%2").arg(each.isEmpty() ? "" : " ").arg(ratios.back(), 0, 'f', 2);
        }
        std::printf("| %s | %.2f s | %.2f× | %s | %.1f ms |\n", cases[i].name, median(seconds),
                    median(ratios), qPrintable(each), held);
    }
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto value = [&args](const char *option, const QString &fallback) {
        const qsizetype at = args.indexOf(QLatin1String(option));
        return at >= 0 && at + 1 < args.size() ? args[at + 1] : fallback;
    };
    bool ok = false;
    const qint64 rows = value("--rows", QStringLiteral("1000000")).toLongLong(&ok);
    if (!ok || rows < 1) {
        std::fprintf(stderr, "backup_hold_bench: --rows wants a whole number above 0\n");
        return 2;
    }
    const int rounds = value("--rounds", QStringLiteral("1")).toInt(&ok);
    if (!ok || rounds < 1) {
        std::fprintf(stderr, "backup_hold_bench: --rounds wants a whole number above 0\n");
        return 2;
    }
    const QString console = value("--console", QStringLiteral(SC_CONSOLE_BINARY));
    const QString dump = value("--dump", QStringLiteral("mariadb-dump"));
    try {
        sc::test::ThrowawayServer server;
        const sc::Settings settings = sc::Settings::load(server.config());
        QTemporaryDir work;
        {
            QSqlDatabase db = connect(settings, QStringLiteral("setup"));
            QElapsedTimer filled;
            filled.start();
            fill(db, rows);
            std::printf("%lld rows made in %.1f s\n", rows, filled.elapsed() / 1000.0);
            settle(db);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("setup"));

        const QString options = work.filePath(QStringLiteral("client.cnf"));
        {
            QFile file(options);
            if (!file.open(QIODevice::WriteOnly))
                throw std::runtime_error("cannot write the option file");
            file.write(
                QStringLiteral("[client]\nuser=%1\npassword=%2\nsocket=%3\n")
                    .arg(settings.database.user, settings.database.password, settings.tools.socket)
                    .toUtf8());
        }
        const QString defaults = QStringLiteral("--defaults-extra-file=") + options;
        const auto consoleConfig = [&](const QString &compress) {
            const QString folder = work.filePath(QStringLiteral("backups-") + compress);
            QDir().mkpath(folder);
            const QString path = work.filePath(QStringLiteral("console-%1.conf").arg(compress));
            QFile::remove(path);
            QFile::copy(server.config(), path);
            QSettings ini(path, QSettings::IniFormat);
            ini.setValue(QStringLiteral("database/name"), kDatabase);
            ini.setValue(QStringLiteral("backup/folder"), folder);
            ini.setValue(QStringLiteral("backup/compress"), compress);
            ini.setValue(QStringLiteral("verify/drill"), QStringLiteral("off"));
            ini.setValue(QStringLiteral("retention/enabled"), QStringLiteral("false"));
            ini.setValue(QStringLiteral("log/file"), work.filePath(compress + ".log"));
            ini.setValue(QStringLiteral("state/journal"), work.filePath(compress + ".jsonl"));
            return path;
        };
        const QList<Case> cases{
            {"(a) dump tool, defaults", dump, {defaults, kDatabase}, work.filePath("a.sql")},
            {"(b) dump tool, --single-transaction",
             dump,
             {defaults, QStringLiteral("--single-transaction"), kDatabase},
             work.filePath("b.sql")},
            {"(c) server-console --run backup, none",
             console,
             {QStringLiteral("--config"), consoleConfig(QStringLiteral("none")),
              QStringLiteral("--run"), QStringLiteral("backup")},
             {}},
            {"(d) server-console --run backup, zstd",
             console,
             {QStringLiteral("--config"), consoleConfig(QStringLiteral("zstd")),
              QStringLiteral("--run"), QStringLiteral("backup")},
             {}},
        };
        Writer writer(settings);
        QList<QList<Result>> results;
        for (int round = 1; round <= rounds; ++round) {
            std::printf("\nround %d: | case | wall time | longest write held, and when it "
                        "began | writes |\n|---|---|---|---|\n",
                        round);
            QList<Result> &measured = results.emplace_back();
            for (const Case &c : cases)
                measured << runCase(c, writer);
        }
        if (rounds > 1)
            printSummary(results, cases);
        std::printf("dump of (a): %.1f MB\n", QFileInfo(work.filePath("a.sql")).size() / 1e6);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "backup_hold_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
