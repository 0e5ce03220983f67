/*
 * Runs one backup of the configured database into the backup folder. run checks the start
 * conditions, removes leftovers and the files of failed runs, and asks the survey for the
 * database's facts. It then makes sure the folder has room, pruning first when retention is on.
 * dumpAccounts writes the accounts file, and only then does dump write the database dump, retrying
 * when the server refuses a read. Both files are written under hidden ".part" names through
 * DumpWriter and reach their final names only at the end: the manifest, the accounts file, the
 * dump, then a folder sync, with each failure undoing the steps before it. The Reporter given to
 * run is held by reference through every asynchronous step.
 */
#include "backup/BackupOperation.h"

#include "backup/OutcomeReport.h"
#include "backup/folder/BackupFiles.h"
#include "backup/folder/BackupStamp.h"
#include "backup/folder/DumpWriter.h"
#include "backup/folder/Leftovers.h"
#include "backup/folder/Manifest.h"
#include "backup/folder/StoredBackups.h"
#include "backup/tool/ToolRun.h"
#include "core/Journal.h"
#include "core/Log.h"
#include "core/Reporter.h"
#include "core/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QStorageInfo>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace sc {

namespace {

// The outcome texts of this operation, all reported on the backup status line.
const OutcomeReport kReport{StatusLine::Backup, QStringLiteral("backup"), QStringLiteral("backup"),
                            QStringLiteral("Back Up Ready Created ON"),
                            QStringLiteral("Back Up Failed ON")};

// The dump tool's exit status when the server refused a read (error 1412: a table's definition
// changed after the snapshot began, as a TRUNCATE does).
constexpr int kDefinitionChanged = 3;
// Pause before each retry of a dump that ended with kDefinitionChanged.
constexpr int kRetryPauseMs = 2000;
// How often the dump written so far is read for its hash and sent on to the disk.
constexpr int kCatchUpIntervalMs = 200;
// How long the tool may take to list its options.
constexpr int kHelpTimeoutMs = 10000;

// Free space wanted before a dump, as a multiple of its estimated size.
constexpr double kSpaceMargin = 1.2;

// The size of the newest backup in folder that has a manifest; -1 when there is none.
qint64 newestBackupSize(const QString &folder) {
    qint64 size = -1;
    QDateTime newest;
    for (const QString &name : BackupFiles::backupsIn(folder)) {
        QString ignored;
        const std::optional<Manifest> manifest = manifestOf(folder, name, &ignored);
        // Newest is judged by the manifest's start time, not by the file name. A backup whose
        // manifest cannot be read is skipped, and its error is dropped.
        if (manifest && (!newest.isValid() || manifest->started > newest)) {
            newest = manifest->started;
            size = manifest->size;
        }
    }
    return size;
}

// The bytes of the manifest when it holds the drill's record too (a row count per table).
qint64 manifestBytesOf(const Manifest &manifest) {
    // For example, a 3000-byte manifest with 50 tables gives 3000 + 64 × 50 = 6200 bytes.
    return manifest.toJson().size() + 64 * manifest.tables.size();
}

QString bytesText(qint64 bytes) {
    // The C locale and SI units give the same text on every system, with no decimals.
    return QLocale::c().formattedDataSize(bytes, 0, QLocale::DataSizeSIFormat);
}

} // namespace

BackupOperation::BackupOperation(const Settings &settings, TimeSource now, DatabaseSurvey survey,
                                 QObject *parent)
    : ToolOperation(settings, std::move(now), parent), survey_(std::move(survey)),
      prune_(settings) {}

QString BackupOperation::spaceShortfall(qint64 estimate, qint64 manifestBytes) const {
    const QStorageInfo storage(settings_.backupFolder);
    // The manifest takes whole blocks, twice while the drill's record replaces it through a
    // second file.
    const qint64 block = std::max(storage.blockSize(), 1);
    // Rounds the manifest up to whole blocks and doubles it. With 4096-byte blocks and 6200 bytes:
    // (6200 + 4095) / 4096 = 3 blocks, 12288 bytes, doubled to 24576. The max with 1 keeps a zero
    // block size from dividing by zero.
    const qint64 manifestRoom = 2 * ((manifestBytes + block - 1) / block * block);
    // For example, an estimate of 1000000000 bytes asks for 1200000000 bytes of room for the dump.
    const qint64 dumpRoom = qint64(double(estimate) * kSpaceMargin);
    // A folder that does not exist, or a file system without a size (/proc), fails at the
    // creation of the dump, with its own reason.
    if (!storage.isValid() || storage.bytesTotal() <= 0 ||
        storage.bytesAvailable() >= dumpRoom + manifestRoom)
        return {};
    // An empty result above means there is room; this text becomes the failure reason or the log
    // line before a prune.
    return QStringLiteral("not enough space on %1: %2 free, about %3 needed for the dump and %4 "
                          "for its manifest")
        .arg(settings_.backupFolder, bytesText(storage.bytesAvailable()), bytesText(dumpRoom),
             bytesText(manifestRoom));
}

void BackupOperation::pruneThen(std::function<void()> next) {
    // The connection lives in a shared_ptr so the lambda can disconnect itself. next runs once,
    // after this prune, whatever its outcome, and later finished signals of prune_ do not call it
    // again.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(&prune_, &PruneOperation::finished, this, [connection, next](bool) {
        QObject::disconnect(*connection);
        next();
    });
    prune_.run(false);
}

void BackupOperation::afterSuccess(std::function<void()> done) {
    // After a good backup, a prune runs only when retention is on and no drill follows. done is
    // called either way, after the prune when there is one.
    if (settings_.retention.enabled && !drillFollows_)
        pruneThen(std::move(done));
    else
        done();
}

void BackupOperation::run(Reporter &reporter) {
    const QString stamp = backupStamp(now_());
    const QString name = backupFileName(stamp, settings_.backup.compress);
    // Two runs in the same second would share a file name. The second run is refused with a log
    // line only, and finished(false) is emitted without a report.
    if (stamp == lastStamp_) {
        Log::write(QStringLiteral("backup: refused: a backup of this second, %1, was started "
                                  "already")
                       .arg(name));
        emit finished(false);
        return;
    }
    lastStamp_ = stamp;
    // retries_ counts this run's retries for the success text. It is reset here, after the stamp
    // check, so a refused run leaves it alone.
    retries_ = 0;
    const QString problem = BackupFiles::startProblem(
        settings_, {QStringLiteral("backup"), QStringLiteral("retention")});
    if (!problem.isEmpty()) {
        fail(reporter, kReport, problem, false);
        return;
    }
    // The partial files of earlier runs and the backups the journal records as failed are removed
    // before the space check, so the room they held is counted as free.
    removeLeftovers(settings_.backupFolder);
    removeFailedRunBackups(settings_.backupFolder, Journal::of(settings_).read());
    QString error;
    const std::optional<DatabaseFacts> facts = survey_(&error);
    if (!facts) {
        fail(reporter, kReport, QStringLiteral("cannot read the database's tables: %1").arg(error),
             false);
        return;
    }
    const qint64 previous = newestBackupSize(settings_.backupFolder);
    // The estimate prefers the size of the newest backup with a manifest, which is already
    // compressed. Only a folder without one falls back to the database's data bytes.
    const qint64 estimate = previous >= 0 ? previous : facts->dataBytes;
    // The manifest is sized from the facts alone, before the dump gives it file names and hashes.
    const qint64 manifestBytes = manifestBytesOf(manifestFor(*facts));
    const QString shortfall = spaceShortfall(estimate, manifestBytes);
    if (shortfall.isEmpty()) {
        dumpAccounts(stamp,
                     [this, &reporter, stamp, facts = *facts] { dump(reporter, stamp, facts); });
        return;
    }
    if (!settings_.retention.enabled) {
        fail(reporter, kReport, shortfall, false);
        return;
    }
    Log::write(QStringLiteral("backup: %1; pruning first").arg(shortfall));
    pruneThen([this, &reporter, stamp, facts = *facts, estimate, manifestBytes] {
        // After the prune, the same estimate is checked against the new free space. A folder that
        // is still too full fails without a dump.
        if (const QString still = spaceShortfall(estimate, manifestBytes); !still.isEmpty())
            fail(reporter, kReport, still, false);
        else
            dumpAccounts(stamp, [this, &reporter, stamp, facts] { dump(reporter, stamp, facts); });
    });
}

Manifest BackupOperation::manifestFor(const DatabaseFacts &facts) const {
    Manifest manifest;
    manifest.tool = QFileInfo(settings_.tools.dump).fileName();
    manifest.serverVersion = facts.serverVersion;
    manifest.database = settings_.database.name;
    manifest.tables = facts.tables;
    manifest.compression = BackupFiles::compressionName(settings_.backup.compress);
    manifest.drillDue = drillFollows_;
    manifest.objects = facts.objects;
    using Consistency = Settings::Backup::Consistency;
    const QStringList locking = facts.objects.nonTransactional();
    // A snapshot is used when it is asked for, or under Auto when every table has transactions.
    // For example, Auto with one MyISAM table gives "lock", with that table in lockedBy.
    const bool snapshot = settings_.backup.consistency == Consistency::Snapshot ||
                          (settings_.backup.consistency == Consistency::Auto && locking.isEmpty());
    manifest.consistency = snapshot ? QStringLiteral("snapshot") : QStringLiteral("lock");
    // Under an explicit choice, lockedBy stays empty, so logLimits warns only about tables that
    // Auto itself found.
    if (settings_.backup.consistency == Consistency::Auto)
        manifest.lockedBy = locking;
    // Every manifest holds a binaryLog entry. Its file, position and GTID are filled in by dump's
    // finishing step, and only when a position was asked for.
    manifest.binaryLog.emplace().enabled = facts.binaryLog;
    return manifest;
}

bool BackupOperation::toolDumpsHistory() {
    const QString program = settings_.tools.dump;
    // The answer is cached per program path, so the tool is asked once per run of the console. A
    // changed dump tool setting asks again.
    if (const auto known = dumpsHistory_.constFind(program); known != dumpsHistory_.constEnd())
        return *known;
    QProcess help;
    help.start(program, {QStringLiteral("--no-defaults"), QStringLiteral("--help")});
    // waitForFinished blocks the calling thread for up to 10 s. A tool that does not answer in
    // time is killed and cached as not dumping history.
    const bool answered = help.waitForFinished(kHelpTimeoutMs);
    if (!answered)
        help.kill();
    // A plain substring test on the help text's standard output; standard error is not read.
    const bool dumps = answered && help.readAllStandardOutput().contains("--dump-history");
    dumpsHistory_.insert(program, dumps);
    return dumps;
}

void BackupOperation::logLimits(const Manifest &manifest, const DatabaseFacts &facts) const {
    const QString database = settings_.database.name;
    const QStringList noTransactions = facts.objects.nonTransactional();
    // Up to three independent notes: why the tables are locked or read outside the snapshot, the
    // binary-log position left out under locking, and history left out of system-versioned tables.
    if (!manifest.lockedBy.isEmpty())
        Log::write(QStringLiteral("backup: the dump locks the tables of %1 for its whole length, "
                                  "holding every writer, because these tables have no "
                                  "transactions: %2; convert them to InnoDB (ALTER TABLE name "
                                  "ENGINE=InnoDB) and the dump reads a snapshot instead")
                       .arg(database, manifest.lockedBy.join(QStringLiteral(", "))));
    else if (manifest.consistency == QLatin1String("snapshot") && !noTransactions.isEmpty())
        Log::write(QStringLiteral("backup: backup/consistency=snapshot: these tables have no "
                                  "transactions, and the dump reads them outside its snapshot: %1")
                       .arg(noTransactions.join(QStringLiteral(", "))));
    if (facts.binaryLog && manifest.consistency == QLatin1String("lock"))
        Log::write(QStringLiteral("backup: the binary-log position is not recorded: with locked "
                                  "tables it needs a global read lock of the whole server"));
    if (!facts.objects.versioned.isEmpty() && !manifest.historyDumped)
        Log::write(
            QStringLiteral("backup: %1 cannot dump the history of system-versioned tables "
                           "(no --dump-history); the backup holds only the current rows "
                           "of: %2")
                .arg(manifest.tool,
                     QStringList(facts.objects.versioned.keys()).join(QStringLiteral(", "))));
}

void BackupOperation::dumpAccounts(const QString &stamp, std::function<void()> next) {
    const QString backup = backupFileName(stamp, settings_.backup.compress);
    const QString name = BackupFiles::accountsOf(backup);
    const QDir dir(settings_.backupFolder);
    // Cleared on every run so that an earlier run's failure does not reach this manifest.
    accountsFailure_.clear();
    // An accounts file whose backup and manifest were removed by hand would take the name of
    // this one: a prune would remove it as named after a backup that is missing.
    if (QFile orphan(dir.filePath(name));
        orphan.exists() && !QFileInfo::exists(dir.filePath(backup)) &&
        !QFileInfo::exists(dir.filePath(BackupFiles::manifestNameOf(backup))) && orphan.remove())
        Log::write(QStringLiteral("backup: removed %1, an accounts file whose backup is missing")
                       .arg(orphan.fileName()));
    // A shared_ptr, because dump's finishing callback keeps its own reference while
    // accountsWriter_ is reset by the cleanup.
    accountsWriter_ =
        std::make_shared<DumpWriter>(dir.filePath(BackupFiles::partOf(name)),
                                     settings_.backup.compress, settings_.backup.fileMode);
    // A failed accounts file does not stop the backup. The writer is dropped, and the reason is
    // kept for the manifest and the success text, then next still starts the dump.
    auto failed = [this, name, next](const QString &reason) {
        accountsWriter_.reset();
        accountsFailure_ = reason;
        Log::write(QStringLiteral("backup: the accounts file %1 failed: %2").arg(name, reason));
        next();
    };
    QString error;
    if (!accountsWriter_->create(&error)) {
        failed(error);
        return;
    }
    // With --insert-ignore the accounts are made only where they do not exist yet: a load on
    // a server that has some of them does not stop at the first (error 1396).
    auto *tool =
        new ToolRun(settings_, settings_.tools.dump,
                    {QStringLiteral("--system=users"), QStringLiteral("--insert-ignore")}, this);
    // The tool writes into the writer's ".part" file; finish completes it only after the tool has
    // ended.
    tool->setOutputFile(accountsWriter_->outputForTool());
    connect(tool, &ToolRun::ended, this,
            [this, tool, failed, next](const ToolRun::Outcome &outcome) {
                // deleteLater, because the ToolRun is still emitting ended when this runs.
                tool->deleteLater();
                QString error;
                // Either a failed tool or a writer that cannot finish the file counts as an
                // accounts failure.
                if (!outcome.succeeded())
                    failed(outcome.reason());
                else if (!accountsWriter_->finish(&error))
                    failed(error);
                else
                    next();
            });
    Log::write(
        QStringLiteral("backup: started %1 into %2").arg(tool->displayName(), dir.filePath(name)));
    tool->start();
}

void BackupOperation::dump(Reporter &reporter, const QString &stamp, const DatabaseFacts &facts,
                           int attempt) {
    // Every attempt reuses the run's stamp, so a retry writes to the same names.
    const QString name = backupFileName(stamp, settings_.backup.compress);
    const QString folder = settings_.backupFolder;
    const QString target = QDir(folder).filePath(name);
    // A new writer for each attempt, writing to the hidden ".part" name of this backup.
    auto writer =
        std::make_shared<DumpWriter>(QDir(folder).filePath(BackupFiles::partOf(name)),
                                     settings_.backup.compress, settings_.backup.fileMode);
    QString error;
    if (!writer->create(&error)) {
        // Without a dump file, the accounts writer is dropped as well before the failure is
        // reported.
        accountsWriter_.reset();
        fail(reporter, kReport, error, false);
        return;
    }
    Manifest manifest = manifestFor(facts);
    manifest.file = name;
    manifest.started = now_();
    // History is dumped only when there are system-versioned tables and the tool lists
    // --dump-history; otherwise the tool is not asked at all.
    manifest.historyDumped = !facts.objects.versioned.isEmpty() && toolDumpsHistory();
    // The limits are logged once per run, not again on each retry.
    if (attempt == 0)
        logLimits(manifest, facts);
    const QString accountsTarget = QDir(folder).filePath(BackupFiles::accountsOf(name));
    // The manifest holds either the accounts file's name, size and hash, or the reason it failed.
    if (accountsWriter_) {
        manifest.accountsFile = BackupFiles::accountsOf(name);
        manifest.accountsSize = accountsWriter_->size();
        manifest.accountsSha256 = accountsWriter_->sha256();
    } else {
        manifest.accountsFailure = accountsFailure_;
    }

    const bool snapshot = manifest.consistency == QLatin1String("snapshot");
    // The binary-log position without a global read lock needs the snapshot.
    const bool position = snapshot && facts.binaryLog;
    // For example, a snapshot on a server with a binary log gives --routines --events --triggers
    // --single-transaction --master-data=2 --gtid, then the database's name.
    QStringList arguments{
        QStringLiteral("--routines"), QStringLiteral("--events"), QStringLiteral("--triggers"),
        snapshot ? QStringLiteral("--single-transaction") : QStringLiteral("--lock-tables")};
    if (position)
        arguments << QStringLiteral("--master-data=2") << QStringLiteral("--gtid");
    if (manifest.historyDumped)
        arguments << QStringLiteral("--dump-history");
    arguments << settings_.database.name;

    auto *tool = new ToolRun(settings_, settings_.tools.dump, arguments, this);
    tool->setOutputFile(writer->outputForTool());
    // The timer is a child of the tool and is deleted with it. Every 200 ms the writer catches up
    // on the dump, and any catch-up error stops the tool with that reason.
    auto *catchUp = new QTimer(tool);
    connect(catchUp, &QTimer::timeout, tool, [tool, writer] {
        if (QString error; !writer->catchUp(&error))
            tool->stop(error);
    });
    catchUp->start(kCatchUpIntervalMs);
    // For example: "created /backups/X.sql.gz and /backups/X's accounts file", with " after 2
    // retries" added when the dump was retried.
    QString success = accountsWriter_
                          ? QStringLiteral("created %1 and %2").arg(target, accountsTarget)
                          : QStringLiteral("created %1; the accounts file failed: %2")
                                .arg(target, accountsFailure_);
    if (retries_ > 0)
        success += QStringLiteral(" after %1 retries").arg(retries_);
    start(reporter, kReport, tool, QStringLiteral("%1 into %2").arg(tool->displayName(), target),
          {success,
           [this, writer, accounts = accountsWriter_, accountsTarget, target, folder, name,
            manifest, position](const ToolRun::Outcome &) mutable {
               // The finishing step returns the failure text, and the last return hands back error
               // once every step has passed. A missing binary-log position that was asked for
               // fails the backup.
               QString error;
               if (!writer->finish(&error))
                   return error;
               if (position) {
                   if (writer->binaryLogFile().isEmpty() || !writer->gtidState())
                       return QStringLiteral("the dump holds no binary-log position although "
                                             "the server writes a binary log");
                   manifest.binaryLog->file = writer->binaryLogFile();
                   manifest.binaryLog->position = writer->binaryLogPosition();
                   manifest.binaryLog->gtid = *writer->gtidState();
               }
               // The size, hash and tool version are read from the writer after finish, so they
               // describe the whole file.
               manifest.size = writer->size();
               manifest.sha256 = writer->sha256();
               manifest.toolVersion = writer->toolVersion();
               manifest.ended = now_();
               // The manifest first: a backup under its final name always has one, and a
               // full disk at the manifest leaves no dump behind.
               if (!manifest.writeInto(folder, settings_.backup.fileMode, &error))
                   return error;
               // A failed run leaves nothing under the final names (but a dump of the same
               // name that another run made stays).
               const QString manifestPath =
                   QDir(folder).filePath(BackupFiles::manifestNameOf(name));
               // The accounts file before the dump: a backup under its final name has all
               // its manifest lists.
               if (accounts && !accounts->keepAs(accountsTarget, &error)) {
                   QFile::remove(manifestPath);
                   return error;
               }
               if (!writer->keepAs(target, &error)) {
                   if (accounts)
                       QFile::remove(accountsTarget);
                   QFile::remove(manifestPath);
                   return error;
               }
               if (!BackupFiles::syncFolder(folder, &error)) {
                   QFile::remove(target);
                   if (accounts)
                       QFile::remove(accountsTarget);
                   QFile::remove(manifestPath);
                   return error;
               }
               // file_ and size_ record the backup that was kept; the size is read from the file
               // on disk.
               file_ = target;
               size_ = QFileInfo(target).size();
               return error;
           },
           [this, writer](const QString &failure) {
               // On failure, both ".part" files are discarded. The accounts writer is released in
               // every case, whether it was kept or dropped.
               if (!failure.isEmpty()) {
                   writer->discard();
                   if (accountsWriter_)
                       accountsWriter_->discard();
               }
               // Kept under its final name, or removed above.
               accountsWriter_.reset();
           },
           [this, &reporter, stamp, facts, attempt, writer](const ToolRun::Outcome &outcome) {
               // A retry happens only for a tool that started and then exited with
               // kDefinitionChanged, and only while attempts remain. Any other outcome returns
               // false.
               if (!outcome.started || !outcome.error.isEmpty() ||
                   outcome.exitCode != kDefinitionChanged || attempt >= kRetries)
                   return false;
               // Only the partial dump is discarded. accountsWriter_ is left alone, so the
               // accounts file of the first attempt is reused.
               writer->discard();
               retries_ = attempt + 1;
               Log::write(QStringLiteral("backup: retry %1 of %2 in %3 s: %4")
                              .arg(retries_)
                              .arg(kRetries)
                              .arg(kRetryPauseMs / 1000)
                              .arg(outcome.reason()));
               // The timer has this as its context, so the retry is dropped if the operation is
               // destroyed during the pause.
               QTimer::singleShot(kRetryPauseMs, this, [this, &reporter, stamp, facts, attempt] {
                   dump(reporter, stamp, facts, attempt + 1);
               });
               // true when a retry has been scheduled for this outcome.
               return true;
           }});
}

} // namespace sc
