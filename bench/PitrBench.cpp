// Point-in-time recovery, side by side with its anchors, on a throwaway server of its own
// (scripts/local-db, writing a binary log):
//   (1) archive lag: while a writer commits 100 rows a second for --seconds s, the server's
//       committed position (SHOW MASTER STATUS) and the archived copy of that file (the
//       archive of a server-console --headless) are sampled every 100 ms; a sample's lag is how
//       long before it the server had already written the first byte the copy lacks (0 when
//       the copy holds the position). Anchor: the server's own position, lag 0.
//   (2) replay: --transactions single-row commits after a backup, then
//       server-console --run restore --at (the backup loaded, then the archive replayed) beside
//       the anchor, the same backup loaded by server-console --run restore FILE and then
//       mariadb-binlog FILES | mariadb into it.
// A plain program, not Google Benchmark: each part is one long run.
//
// The server commits without a flush per transaction (innodb_flush_log_at_trx_commit=2).
//
//   pitr_bench [--seconds N] [--transactions N] [--console PATH]

#include "core/Settings.h"
#include "support/ThrowawayServer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace {

QSqlDatabase connect(const sc::Settings &settings, const QString &name) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMARIADB"), name);
    db.setUserName(settings.database.user);
    db.setPassword(settings.database.password);
    db.setDatabaseName(settings.database.name);
    db.setConnectOptions(QStringLiteral("UNIX_SOCKET=%1").arg(settings.tools.socket));
    if (!db.open())
        throw std::runtime_error("cannot connect: " + db.lastError().text().toStdString());
    return db;
}

QList<QVariant> row(QSqlDatabase &db, const QString &sql) {
    QSqlQuery query(db);
    if (!query.exec(sql))
        throw std::runtime_error(sql.left(80).toStdString() + ": " +
                                 query.lastError().text().toStdString());
    QList<QVariant> values;
    if (query.next())
        for (int i = 0; i < query.record().count(); ++i)
            values.append(query.value(i));
    return values;
}

double run(const QString &program, const QStringList &arguments) {
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        throw std::runtime_error(program.toStdString() + " " +
                                 arguments.join(' ').left(200).toStdString() + " failed");
    return timer.elapsed() / 1000.0;
}

// One row every 10 ms on a connection of its own.
class Writer {
public:
    explicit Writer(const sc::Settings &settings) : settings_(settings) {}
    void start() {
        thread_ = std::thread([this] {
            try {
                QSqlDatabase db = connect(settings_, QStringLiteral("writer"));
                QElapsedTimer clock;
                clock.start();
                for (qint64 n = 0; !stop_; ++n) {
                    row(db, QStringLiteral("INSERT INTO ticks (at) VALUES (NOW(6))"));
                    const qint64 next = (n + 1) * 10;
                    if (const qint64 wait = next - clock.elapsed(); wait > 0)
                        QThread::msleep(wait);
                    ++writes_;
                }
                db.close();
            } catch (const std::exception &e) {
                error_ = e.what();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("writer"));
        });
    }
    int stop() {
        stop_ = true;
        thread_.join();
        if (!error_.empty())
            throw std::runtime_error("writer: " + error_);
        return writes_;
    }

private:
    const sc::Settings &settings_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> writes_{0};
    std::string error_;
};

struct Sample {
    qint64 ms;
    QString file;
    qint64 position;
};

// Part 1: the lags of the samples, in ms.
QList<qint64> measureLag(QSqlDatabase &db, const sc::Settings &settings, const QString &archive,
                         int seconds) {
    Writer writer(settings);
    writer.start();
    QList<Sample> server;
    QList<qint64> lags;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < seconds * 1000) {
        const QList<QVariant> status = row(db, QStringLiteral("SHOW MASTER STATUS"));
        const Sample now{clock.elapsed(), status.value(0).toString(), status.value(1).toLongLong()};
        server.append(now);
        const qint64 copied = QFileInfo(QDir(archive).filePath(now.file)).size();
        qint64 lag = 0;
        if (copied < now.position)
            for (const Sample &s : server)
                if (s.file == now.file && s.position > copied) {
                    lag = now.ms - s.ms;
                    break;
                }
        lags.append(lag);
        QThread::msleep(100 - std::min<qint64>(99, clock.elapsed() - now.ms));
    }
    std::printf("writer: %d commits in %d s\n", writer.stop(), seconds);
    return lags;
}

qint64 percentile(QList<qint64> values, double p) {
    std::sort(values.begin(), values.end());
    return values.value(std::min<qsizetype>(values.size() - 1, qsizetype(p * values.size())));
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto value = [&](const char *name, const QString &fallback) {
        const qsizetype at = args.indexOf(QLatin1String(name));
        return at >= 0 && at + 1 < args.size() ? args[at + 1] : fallback;
    };
    const int seconds = value("--seconds", QStringLiteral("60")).toInt();
    const int transactions = value("--transactions", QStringLiteral("200000")).toInt();
    const QString console = value("--console", QStringLiteral(SC_CONSOLE_BINARY));
    try {
        sc::test::ThrowawayServer server;
        const sc::Settings settings = sc::Settings::load(server.config());
        QTemporaryDir work;
        const QString config = work.filePath(QStringLiteral("console.conf"));
        QFile::copy(server.config(), config);
        {
            QSettings ini(config, QSettings::IniFormat);
            ini.setValue(QStringLiteral("backup/folder"), work.filePath(QStringLiteral("backups")));
            ini.setValue(QStringLiteral("verify/drill"), QStringLiteral("off"));
            ini.setValue(QStringLiteral("retention/enabled"), QStringLiteral("false"));
            ini.setValue(QStringLiteral("log/file"), work.filePath(QStringLiteral("console.log")));
            ini.setValue(QStringLiteral("state/journal"), work.filePath(QStringLiteral("j.jsonl")));
        }
        QDir().mkpath(work.filePath(QStringLiteral("backups")));
        const QString archive = work.filePath(QStringLiteral("backups/binlog"));
        QSqlDatabase db = connect(settings, QStringLiteral("bench"));
        // Commits without a flush each: the figures are of the tools, not of this disk's fsync
        // (both sides of part 2 commit as many transactions).
        row(db, QStringLiteral("SET GLOBAL innodb_flush_log_at_trx_commit = 2"));
        row(db, QStringLiteral("CREATE TABLE ticks (id INT AUTO_INCREMENT PRIMARY KEY, at "
                               "DATETIME(6), note VARCHAR(40))"));
        run(console, {QStringLiteral("--config"), config, QStringLiteral("--run"),
                      QStringLiteral("backup")});
        const QString backup = QDir(work.filePath(QStringLiteral("backups")))
                                   .entryList({QStringLiteral("BACKUP*[0-9].sql")}, QDir::Files)
                                   .value(0);
        // Nothing else writes: the backup's GTID state, where both replays start.
        const QList<QVariant> from = row(db, QStringLiteral("SELECT @@gtid_binlog_pos"));
        QProcess headless;
        headless.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        headless.start(console, {QStringLiteral("--config"), config, QStringLiteral("--headless")});
        QThread::sleep(2);

        const QList<qint64> lags = measureLag(db, settings, archive, seconds);
        std::printf("## (1) archive lag, %d samples every 100 ms\n| | p50 | p99 | max |\n"
                    "|---|---|---|---|\n| server's own position (anchor) | 0 ms | 0 ms | 0 ms |\n"
                    "| archived copy | %lld ms | %lld ms | %lld ms |\n",
                    int(lags.size()), percentile(lags, 0.5), percentile(lags, 0.99),
                    percentile(lags, 1.0));

        QElapsedTimer filled;
        filled.start();
        row(db, QStringLiteral("CREATE PROCEDURE fill(n INT) BEGIN DECLARE i INT DEFAULT 0; "
                               "WHILE i < n DO INSERT INTO ticks (at, note) VALUES (NOW(6), "
                               "CONCAT('row ', i)); SET i = i + 1; END WHILE; END"));
        row(db, QStringLiteral("CALL fill(%1)").arg(transactions));
        std::printf("%d transactions committed in %.1f s\n", transactions,
                    filled.elapsed() / 1000.0);
        QThread::sleep(2);
        // The target: the second of a last transaction, which stays out.
        const QString at = QDateTime::currentDateTimeUtc().toString("yyyy-MM-dd HH:mm:ss") + "Z";
        row(db, QStringLiteral("INSERT INTO ticks (at, note) VALUES (NOW(6), 'after')"));
        const QString stop =
            row(db, QStringLiteral("SELECT @@gtid_binlog_pos")).value(0).toString();
        QThread::sleep(3); // the archive catches up within a second (part 1)
        headless.terminate();
        headless.waitForFinished(30000);

        const double pitr =
            run(console, {QStringLiteral("--config"), config, QStringLiteral("--run"),
                          QStringLiteral("restore"), QStringLiteral("--at"), at,
                          QStringLiteral("--into"), QStringLiteral("by_console")});
        const double load =
            run(console, {QStringLiteral("--config"), config, QStringLiteral("--run"),
                          QStringLiteral("restore"), work.filePath("backups/" + backup),
                          QStringLiteral("--into"), QStringLiteral("by_anchor")});
        // The anchor's replay: every archived file from the backup's, through a pipe, binary
        // logging off as in the console's replay (the same work for the server).
        QStringList files;
        for (const QString &name :
             QDir(archive).entryList({QStringLiteral("*.0*")}, QDir::Files, QDir::Name))
            files.append(QDir(archive).filePath(name));
        const QString options = work.filePath(QStringLiteral("client.cnf"));
        {
            QFile file(options);
            file.open(QIODevice::WriteOnly);
            file.write(
                QStringLiteral("[client]\nuser=%1\npassword=%2\nsocket=%3\n")
                    .arg(settings.database.user, settings.database.password, settings.tools.socket)
                    .toUtf8());
        }
        QElapsedTimer replayed;
        replayed.start();
        QProcess reader;
        QProcess client;
        reader.setStandardOutputProcess(&client);
        reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        client.setProcessChannelMode(QProcess::ForwardedChannels);
        const QString before =
            QString(stop).replace(QRegularExpression(QStringLiteral("(\\d+)$")),
                                  QString::number(stop.section('-', 2).toLongLong() - 1));
        client.start(QStringLiteral("mariadb"),
                     {QStringLiteral("--defaults-file=") + options, QStringLiteral("--binary-mode"),
                      QStringLiteral("by_anchor")});
        reader.start(
            QStringLiteral("mariadb-binlog"),
            QStringList{QStringLiteral("--disable-log-bin"),
                        QStringLiteral("--start-position=") + from.value(0).toString(),
                        QStringLiteral("--stop-position=") + before,
                        QStringLiteral("--database=") + settings.database.name,
                        QStringLiteral("--rewrite-db=%1->by_anchor").arg(settings.database.name)} +
                files);
        reader.waitForFinished(-1);
        client.waitForFinished(-1);
        if (reader.exitCode() != 0 || client.exitCode() != 0)
            throw std::runtime_error("the anchor's replay failed");
        const double replay = replayed.elapsed() / 1000.0;
        const QList<QVariant> counts =
            row(db, QStringLiteral("SELECT (SELECT COUNT(*) FROM by_console.ticks), (SELECT "
                                   "COUNT(*) FROM by_anchor.ticks)"));
        const QString same = counts.value(0) == counts.value(1)
                                 ? QStringLiteral("1")
                                 : counts.value(0).toString() + " vs " + counts.value(1).toString();
        std::printf("## (2) replay of %d transactions (%s files)\n| | time |\n|---|---|\n"
                    "| anchor: --run restore FILE (%.1f s) + mariadb-binlog FILES | mariadb "
                    "(%.1f s) | %.1f s |\n| server-console --run restore --at | %.1f s |\n"
                    "ratio %.2f; same rows: %s\n",
                    transactions, qPrintable(QString::number(files.size())), load, replay,
                    load + replay, pitr, pitr / (load + replay),
                    same == "1" ? "yes" : qPrintable(same));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "pitr_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
