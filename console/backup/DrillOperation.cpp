/*
 * Runs a restore drill as a chain of asynchronous steps, each started from the previous step's
 * callback. The steps are: compare the file with its manifest in the background, start a scratch
 * server, load the dump, check objects, history and tables, count rows, then prove the binary-log
 * archive when one is kept. A failing step calls fail(), which picks out disk-full errors and
 * passes on to conclude(). conclude() acts once per run, guarded by concluding_. It tears down the
 * client, the archive drill and the load, rewrites the manifest's verified record from a fresh
 * read, and waits for the server to stop before it clears running_ and emits finished().
 */
#include "backup/DrillOperation.h"

#include "backup/OutcomeReport.h"
#include "backup/binlog/ArchiveDrill.h"
#include "backup/binlog/ArchiveStatus.h"
#include "backup/folder/BackupFiles.h"
#include "backup/folder/StoredBackups.h"
#include "backup/tool/ClientTarget.h"
#include "backup/tool/SqlIdentifier.h"
#include "backup/tool/ToolRun.h"
#include "core/Background.h"
#include "core/Log.h"
#include "core/Reporter.h"
#include "core/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <algorithm>

namespace sc {

namespace {

// Used only for failures: a failed drill is reported on the backup's status line as a failed
// backup.
const OutcomeReport kReport{
    StatusLine::Backup, QStringLiteral("drill"), QStringLiteral("restore drill of the backup"),
    QStringLiteral("Back Up Ready Created ON"), QStringLiteral("Back Up Failed ON")};

} // namespace

DrillOperation::DrillOperation(const Settings &settings, TimeSource now, QObject *parent)
    : QObject(parent), settings_(settings), now_(std::move(now)) {}

DrillOperation::~DrillOperation() {
    // A drill still running at destruction is only logged as stopped; no finished() is emitted
    // from here.
    if (running_)
        Log::write(
            QStringLiteral("drill: %1: stopped before its end, the console is closing").arg(file_));
    // The client first, then the server (killed, its folder removed).
    delete tool_;
    load_.reset();
    server_.reset();
}

QString DrillOperation::workFolder(const Settings &settings) {
    if (!settings.drill.workFolder.isEmpty())
        return settings.drill.workFolder;
    // cleanPath first drops a trailing slash, so "/x/backups/" gives "/x" rather than
    // "/x/backups".
    return QFileInfo(QDir::cleanPath(settings.backupFolder)).absolutePath();
}

QString DrillOperation::skipReason(const Settings &settings) {
    if (settings.drill.mode == Settings::Drill::Mode::Off)
        return QStringLiteral("verify/drill is off");
    // Auto skips only when verify/server is empty and no default server program is found. A server
    // that is named but missing still runs here and fails in startServer. Modes other than Off and
    // Auto are never skipped here.
    if (settings.drill.mode == Settings::Drill::Mode::Auto && settings.drill.server.isEmpty() &&
        ScratchServer::findProgram({}).isEmpty())
        return QStringLiteral("no server program (mariadbd or mysqld) is installed");
    return {};
}

QStringList DrillOperation::undrilledBackups(const Settings &settings) {
    // Backups whose manifest cannot be read are left out, as are those whose manifest does not
    // await a drill.
    if (settings.backupFolder.isEmpty() || !skipReason(settings).isEmpty())
        return {};
    QList<std::pair<QDateTime, QString>> undrilled;
    const QDir dir(settings.backupFolder);
    for (const QString &name : BackupFiles::backupsIn(settings.backupFolder)) {
        QString error;
        if (const auto manifest = manifestOf(settings.backupFolder, name, &error);
            manifest && manifest->awaitsDrill())
            undrilled.append({manifest->started, dir.filePath(name)});
    }
    // std::greater on the pairs sorts by start time, newest first; on a tie in start time, the
    // paths decide.
    std::sort(undrilled.begin(), undrilled.end(), std::greater<>());
    QStringList paths;
    for (const auto &[started, path] : undrilled)
        paths.append(path);
    return paths;
}

std::function<bool(const QString &file)> DrillOperation::passedIfDue(const Settings &settings) {
    // Whether drills run is read from the settings once, when the predicate is made; each call
    // then reads the file's manifest afresh.
    const bool drillsRun = skipReason(settings).isEmpty();
    return [drillsRun](const QString &file) {
        const QFileInfo info(file);
        QString error;
        const auto manifest = manifestOf(info.absolutePath(), info.fileName(), &error);
        return !drillsRun || !manifest || !manifest->drillDue || manifest->drillPassed();
    };
}

void DrillOperation::run(Reporter &reporter, const QString &file) {
    // A refused second start reports through failure_ and finished(false), but it leaves file_ and
    // the running drill's steps untouched.
    if (running_) {
        failure_ = QStringLiteral("the drill of %1 runs already").arg(file_);
        Log::write(QStringLiteral("drill: refused: %1").arg(failure_));
        emit finished(false);
        return;
    }
    // All per-run state is reset before any check, so a failure below is told for this file with
    // empty row counts.
    running_ = true;
    concluding_ = false;
    failure_.clear();
    reporter_ = &reporter;
    file_ = QFileInfo(file).absoluteFilePath();
    manifest_ = Manifest();
    rows_ = {};
    pitrVerified_ = {};
    started_ = now_();
    elapsed_.start();
    Log::write(QStringLiteral("drill: started on %1").arg(file_));

    if (const QStringList problems = settings_.problemsIn({QStringLiteral("verify")});
        !problems.isEmpty()) {
        fail(problems.join(QStringLiteral("; ")));
        return;
    }
    QString error;
    const std::optional<Manifest> manifest =
        manifestOf(QFileInfo(file_).absolutePath(), QFileInfo(file_).fileName(), &error);
    if (!manifest) {
        fail(error);
        return;
    }
    manifest_ = *manifest;
    const QString path = file_;
    // The file is hashed off the main thread. The worker captures the path and the manifest by
    // value, so it reads no member of this object.
    runInBackground<QString>(
        this,
        [path, manifest = *manifest] {
            QString detail;
            return compareWithManifest(path, manifest, &detail) == StoredBackup::Condition::Ok
                       ? QString()
                       : detail;
        },
        [this](const QString &difference) {
            // A run that concluded while the hash was being computed ignores the result, so no
            // server starts after the outcome.
            if (concluding_)
                return;
            if (!difference.isEmpty())
                fail(QStringLiteral("the file differs from its manifest: %1").arg(difference));
            else
                startServer();
        });
}

void DrillOperation::startServer() {
    QString program = ScratchServer::findProgram(settings_.drill.server);
    if (program.isEmpty() && settings_.drill.server.isEmpty()) {
        fail(QStringLiteral("no server program (mariadbd or mysqld) is installed; verify/server "
                            "names one"));
        return;
    }
    if (program.isEmpty())
        program = settings_.drill.server; // the server says why it does not start
    const QString folder = workFolder(settings_);
    ScratchServer::removeAbandoned(folder);
    server_ = std::make_unique<ScratchServer>(program, folder);
    // ready drives the next step; failed goes straight to fail(), which concludes the run and
    // stops the server.
    connect(server_.get(), &ScratchServer::ready, this, &DrillOperation::load);
    connect(server_.get(), &ScratchServer::failed, this, [this](const QString &reason) {
        fail(QStringLiteral("the throwaway server failed: %1").arg(reason));
    });
    server_->start();
}

void DrillOperation::load() {
    load_ = std::make_unique<RestoreLoad>();
    connect(load_.get(), &RestoreLoad::finished, this, [this](bool ok, const QString &reason) {
        if (ok)
            checkObjects();
        else
            fail(QStringLiteral("the load failed: %1").arg(reason));
    });
    // The load reaches the scratch server through its socket as root; its finished signal either
    // continues with checkObjects or fails the run.
    load_->start({server_->socket(), {}, 0, QStringLiteral("root"), {}}, settings_.tools.client,
                 manifest_.database, file_);
}

void DrillOperation::query(const QString &sql, std::function<void(const QByteArray &)> then) {
    // Only one query runs at a time. Each next step starts from inside the previous query's ended
    // handler, so tool_ is never replaced while a query runs.
    tool_ = new ToolRun(ClientTarget{server_->socket(), {}, 0, QStringLiteral("root"), {}},
                        settings_.tools.client,
                        {QStringLiteral("--batch"), QStringLiteral("--skip-column-names"),
                         QStringLiteral("--execute=") + sql},
                        this);
    connect(
        tool_, &ToolRun::ended, this,
        [this, then = std::move(then)](const ToolRun::Outcome &outcome) {
            // Deleted later, not now: this handler runs inside the ToolRun's own ended signal.
            // Clearing tool_ before then() runs keeps conclude() from deleting it a second time.
            tool_->deleteLater();
            tool_ = nullptr;
            if (outcome.succeeded())
                then(outcome.output);
            else
                fail(QStringLiteral("checking the loaded tables failed: %1").arg(outcome.reason()));
        });
    tool_->start();
}

void DrillOperation::checkObjects() {
    // A manifest without an object list goes straight to the table check and skips the history
    // check as well.
    if (!manifest_.objects) {
        checkTables();
        return;
    }
    // Every object of the manifest as "kind name", the kinds as the manifest's lists have them.
    const QString sql = QStringLiteral(
        "SELECT CONCAT('table ', TABLE_NAME) FROM information_schema.TABLES WHERE TABLE_SCHEMA = "
        "'%1' AND TABLE_TYPE <> 'VIEW' UNION ALL SELECT CONCAT('sequence ', TABLE_NAME) FROM "
        "information_schema.TABLES WHERE TABLE_SCHEMA = '%1' AND TABLE_TYPE = 'SEQUENCE' UNION "
        "ALL SELECT CONCAT('view ', TABLE_NAME) FROM information_schema.VIEWS WHERE TABLE_SCHEMA "
        "= '%1' UNION ALL SELECT CONCAT('trigger ', TRIGGER_NAME) FROM information_schema.TRIGGERS "
        "WHERE TRIGGER_SCHEMA = '%1' UNION ALL SELECT CONCAT('routine ', ROUTINE_TYPE, ' ', "
        "ROUTINE_NAME) FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = '%1' UNION ALL "
        "SELECT CONCAT('event ', EVENT_NAME) FROM information_schema.EVENTS WHERE EVENT_SCHEMA = "
        "'%1'");
    query(sql.arg(manifest_.database), [this](const QByteArray &output) {
        const QStringList present =
            QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const DatabaseObjects &o = *manifest_.objects;
        QStringList missing;
        // Tables are taken from the keys of the engines map. The table query above excludes only
        // views, so a sequence appears both as a "table" line and as a "sequence" line.
        const std::pair<const char *, QStringList> kinds[] = {
            {"table", o.engines.keys()}, {"sequence", o.sequences}, {"view", o.views},
            {"trigger", o.triggers},     {"routine", o.routines},   {"event", o.events}};
        // Each manifest entry is matched as a whole line: a trigger t1 is looked for as "trigger
        // t1". A routine line carries ROUTINE_TYPE, so routine entries match only when they carry
        // the same type word.
        for (const auto &[kind, names] : kinds)
            for (const QString &name : names)
                if (const QString object = QLatin1String(kind) + QLatin1Char(' ') + name;
                    !present.contains(object))
                    missing.append(object);
        if (!missing.isEmpty()) {
            fail(QStringLiteral("missing after the load: %1")
                     .arg(missing.join(QStringLiteral(", "))));
            return;
        }
        checkHistory();
    });
}

void DrillOperation::checkHistory() {
    const QMap<QString, qint64> &recorded = manifest_.objects->versioned;
    // Each versioned table's history rows are counted as all rows FOR SYSTEM_TIME ALL minus the
    // current rows.
    if (!manifest_.historyDumped || recorded.isEmpty()) {
        checkTables();
        return;
    }
    QStringList counts;
    for (auto it = recorded.begin(); it != recorded.end(); ++it) {
        const QString table =
            quotedIdentifier(manifest_.database) + QLatin1Char('.') + quotedIdentifier(it.key());
        counts.append(QStringLiteral("SELECT (SELECT COUNT(*) FROM %1 FOR SYSTEM_TIME ALL) - "
                                     "(SELECT COUNT(*) FROM %1)")
                          .arg(table));
    }
    // The statements are joined with ';' and answer one line each. They run in the map's key
    // order, which the loop below walks again to pair each answer with its table.
    query(counts.join(QStringLiteral("; ")), [this, recorded](const QByteArray &output) {
        const QList<QByteArray> lines = output.trimmed().split('\n');
        QStringList fewer;
        qsizetype i = 0;
        for (auto it = recorded.begin(); it != recorded.end(); ++it, ++i) {
            // A missing answer counts as -1, so it fails against any recorded count of 0 or more.
            // More rows than recorded pass: with 10 recorded, 12 loaded passes and 7 loaded fails
            // as "t (7 of 10)".
            const qint64 loaded = i < lines.size() ? lines[i].trimmed().toLongLong() : -1;
            if (loaded < it.value())
                fewer.append(
                    QStringLiteral("%1 (%2 of %3)").arg(it.key()).arg(loaded).arg(it.value()));
        }
        if (!fewer.isEmpty()) {
            fail(QStringLiteral("fewer history rows after the load than the database held: %1")
                     .arg(fewer.join(QStringLiteral(", "))));
            return;
        }
        checkTables();
    });
}

void DrillOperation::checkTables() {
    // The database name passed RestoreLoad's check: letters, digits, '_' and '$' only.
    query(QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = "
                         "'%1'")
              .arg(manifest_.database),
          [this](const QByteArray &output) {
              const QStringList present =
                  QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
              QStringList missing;
              for (const QString &table : manifest_.tables)
                  if (!present.contains(table))
                      missing.append(table);
              if (!missing.isEmpty()) {
                  fail(QStringLiteral("missing after the load: table %1")
                           .arg(missing.join(QStringLiteral(", "))));
                  return;
              }
              // An empty table list concludes ok here, without CHECK TABLE, without a row count
              // and without the archive check.
              if (manifest_.tables.isEmpty()) {
                  conclude(true, {});
                  return;
              }
              QStringList names;
              for (const QString &table : manifest_.tables)
                  names.append(quotedIdentifier(manifest_.database) + QLatin1Char('.') +
                               quotedIdentifier(table));
              query(QStringLiteral("CHECK TABLE ") + names.join(QStringLiteral(", ")),
                    [this](const QByteArray &report) {
                        // One or more rows per table: name, "check", kind, text; a table is
                        // ok when its rows hold "status OK" and no error. A check its engine
                        // does not support (a sequence's) does not apply: the rest does.
                        QMap<QString, QStringList> said;
                        // A table's rows are read in report order: an error row removes it from
                        // ok, and a later "status OK" row adds it back.
                        QSet<QString> ok;
                        for (const QByteArray &line : report.split('\n')) {
                            const QStringList f = QString::fromUtf8(line).split(QLatin1Char('\t'));
                            if (f.size() < 4)
                                continue;
                            // section(".", 1) keeps everything after the first dot, so a table
                            // name that itself holds a dot stays whole.
                            const QString table = f[0].section(QLatin1Char('.'), 1);
                            said[table].append(f[3]);
                            if ((f[2] == QLatin1String("status") && f[3] == QLatin1String("OK")) ||
                                (f[2] == QLatin1String("note") &&
                                 f[3].contains(QLatin1String("doesn't support check"))))
                                ok.insert(table);
                            else if (f[2].compare(QLatin1String("error"), Qt::CaseInsensitive) == 0)
                                ok.remove(table);
                        }
                        // Tables are tested in manifest order. The first one not ok fails the run,
                        // with everything the report said about it, or "no report" when it had no
                        // row.
                        for (const QString &table : manifest_.tables) {
                            if (!ok.contains(table)) {
                                fail(QStringLiteral("CHECK TABLE %1: %2")
                                         .arg(table, said.value(table, {QStringLiteral("no "
                                                                                       "report")})
                                                         .join(QStringLiteral("; "))));
                                return;
                            }
                        }
                        countRows(manifest_.tables);
                    });
          });
}

void DrillOperation::countRows(const QStringList &tables) {
    QStringList counts;
    for (const QString &table : tables)
        counts.append(QStringLiteral("SELECT COUNT(*) FROM %1.%2")
                          .arg(quotedIdentifier(manifest_.database), quotedIdentifier(table)));
    // All counts run in one client call. The answers must be exactly one line per table; otherwise
    // the run fails rather than pair a count with the wrong table.
    query(counts.join(QStringLiteral("; ")), [this, tables](const QByteArray &output) {
        const QList<QByteArray> lines = output.trimmed().split('\n');
        if (lines.size() != tables.size()) {
            fail(QStringLiteral("counting the rows gave %1 answers for %2 tables")
                     .arg(lines.size())
                     .arg(tables.size()));
            return;
        }
        for (qsizetype i = 0; i < tables.size(); ++i)
            rows_.insert(tables[i], lines[i].trimmed().toLongLong());
        checkArchive();
    });
}

QString DrillOperation::archiveFailure() const {
    // Only an explicit false result counts. A missing result, a true one or no archive check at
    // all yields an empty string.
    if (pitrVerified_.value(QLatin1String("result")) != QJsonValue(false))
        return {};
    return pitrVerified_.value(QLatin1String("reason")).toString();
}

void DrillOperation::checkArchive() {
    if (!archiveKept(settings_)) {
        conclude(true, {});
        return;
    }
    // The archive drill runs on the same scratch server before conclude() stops it. Whatever its
    // result says, the drill itself concludes ok.
    archiveDrill_ = std::make_unique<ArchiveDrill>(settings_);
    connect(archiveDrill_.get(), &ArchiveDrill::finished, this, [this](const QJsonObject &result) {
        pitrVerified_ = result;
        conclude(true, {});
    });
    archiveDrill_->start({server_->socket(), {}, 0, QStringLiteral("root"), {}}, manifest_);
}

void DrillOperation::fail(const QString &reason) {
    // The server's ways of saying its disk is full: errno 28, "table is full" (1114), "disk
    // full" (1021).
    static const QRegularExpression full(
        QStringLiteral("No space left on device|errno:? 28\\b|error 28\\b|ERROR 1114 |ERROR "
                       "1021 |Disk full"),
        QRegularExpression::CaseInsensitiveOption);
    // A disk-full failure is restated with the work folder, where the scratch server's data lives.
    // For example, a reason holding "ERROR 1114 " becomes "the drill ran out of space in <work
    // folder>: …".
    if (full.match(reason).hasMatch()) {
        conclude(false, QStringLiteral("the drill ran out of space in %1: %2")
                            .arg(workFolder(settings_), reason));
        return;
    }
    conclude(false, reason);
}

void DrillOperation::conclude(bool ok, const QString &failure) {
    // Re-entry is ignored, so the first outcome wins; a late signal from a step torn down below
    // cannot conclude twice.
    if (concluding_)
        return;
    concluding_ = true;
    QString reason = failure;
    // tool_ is a QPointer, so this does nothing when no query runs or the ToolRun is already gone.
    delete tool_;
    if (archiveDrill_) {
        // The archive drill is disconnected before stop(), so a finished() it emits while stopping
        // cannot overwrite pitrVerified_.
        disconnect(archiveDrill_.get(), nullptr, this, nullptr);
        archiveDrill_->stop();
        archiveDrill_.release()->deleteLater();
    }
    // Perhaps its own signal brought the run here: it goes once that has returned.
    if (load_) {
        disconnect(load_.get(), nullptr, this, nullptr);
        load_->stop();
        load_.release()->deleteLater();
    }
    // The record is written only when manifest_ names its file. If the fresh read below fails, the
    // copy read at the start of the run is used.
    if (!manifest_.file.isEmpty()) {
        const QString folder = QFileInfo(file_).absolutePath();
        QString error;
        // Read again: whatever else changed the manifest meanwhile stays.
        Manifest manifest = manifestOf(folder, manifest_.file, &error).value_or(manifest_);
        // The duration keeps milliseconds: 83512 ms elapsed gives 83.512.
        QJsonObject verified{
            {QStringLiteral("result"), ok},
            {QStringLiteral("time"), started_.toString(Qt::ISODateWithMs)},
            {QStringLiteral("duration_seconds"), elapsed_.elapsed() / 1000.0},
        };
        // A success records the row count of each table; a failure records the reason instead.
        if (ok)
            verified.insert(QStringLiteral("rows"), rows_);
        else
            verified.insert(QStringLiteral("reason"), reason);
        manifest.verified = verified;
        if (!pitrVerified_.isEmpty())
            manifest.pitrVerified = pitrVerified_;
        // A failure to write or sync the manifest turns the outcome into a failure. After a
        // success, its error becomes the reason; after a failure, it is appended, as in "missing
        // after the load: table t; <write error>".
        if (!manifest.replaceIn(folder, settings_.backup.fileMode, &error) ||
            !BackupFiles::syncFolder(folder, &error)) {
            reason = ok ? error : reason + QStringLiteral("; ") + error;
            ok = false;
        }
    }
    // Telling waits until the server has stopped, so running_ stays true and no new drill starts
    // while the scratch server still exists.
    auto tell = [this, ok, reason] {
        running_ = false;
        failure_ = reason;
        const QString name = QFileInfo(file_).fileName();
        if (ok) {
            qint64 total = 0;
            // Row counts are summed for the log: {a: 5, b: 12} gives "2 tables, 17 rows".
            for (const QJsonValue &count : rows_)
                total += count.toInteger();
            Log::write(QStringLiteral("drill: %1 loads and checks ok: %2 tables, %3 rows, %4 s")
                           .arg(name)
                           .arg(rows_.size())
                           .arg(total)
                           .arg(elapsed_.elapsed() / 1000.0, 0, 'f', 1));
        } else {
            kReport.failed(*reporter_, now_(), QStringLiteral("%1: %2").arg(name, reason), false);
        }
        emit finished(ok);
    };
    // No server was started because the failure came earlier, so the outcome is told at once,
    // possibly while run() is still on the stack.
    if (!server_) {
        tell();
        return;
    }
    connect(server_.get(), &ScratchServer::stopped, this, [this, tell] {
        // Deleted later because its own stopped signal is still running; tell() then ends the run
        // and emits finished().
        server_.release()->deleteLater();
        tell();
    });
    server_->stop();
}

} // namespace sc
