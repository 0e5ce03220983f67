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
#include <QStorageInfo>
#include <algorithm>
#include <memory>

namespace sc {

namespace {

const OutcomeReport kReport{StatusLine::Backup, QStringLiteral("backup"), QStringLiteral("backup"),
                            QStringLiteral("Back Up Ready Created ON"),
                            QStringLiteral("Back Up Failed ON")};

// Free space wanted before a dump, as a multiple of its estimated size.
constexpr double kSpaceMargin = 1.2;

// The size of the newest backup in folder that has a manifest; -1 when there is none.
qint64 newestBackupSize(const QString &folder) {
    qint64 size = -1;
    QDateTime newest;
    for (const QString &name : BackupFiles::backupsIn(folder)) {
        QString ignored;
        const std::optional<Manifest> manifest = manifestOf(folder, name, &ignored);
        if (manifest && (!newest.isValid() || manifest->started > newest)) {
            newest = manifest->started;
            size = manifest->size;
        }
    }
    return size;
}

// The bytes of the manifest when it holds the drill's record too (a row count per table).
qint64 manifestBytesOf(const Manifest &manifest) {
    return manifest.toJson().size() + 64 * manifest.tables.size();
}

QString bytesText(qint64 bytes) {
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
    const qint64 manifestRoom = 2 * ((manifestBytes + block - 1) / block * block);
    const qint64 dumpRoom = qint64(double(estimate) * kSpaceMargin);
    // A folder that does not exist, or a file system without a size (/proc), fails at the
    // creation of the dump, with its own reason.
    if (!storage.isValid() || storage.bytesTotal() <= 0 ||
        storage.bytesAvailable() >= dumpRoom + manifestRoom)
        return {};
    return QStringLiteral("not enough space on %1: %2 free, about %3 needed for the dump and %4 "
                          "for its manifest")
        .arg(settings_.backupFolder, bytesText(storage.bytesAvailable()), bytesText(dumpRoom),
             bytesText(manifestRoom));
}

void BackupOperation::pruneThen(std::function<void()> next) {
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(&prune_, &PruneOperation::finished, this, [connection, next](bool) {
        QObject::disconnect(*connection);
        next();
    });
    prune_.run(false);
}

void BackupOperation::afterSuccess(std::function<void()> done) {
    if (settings_.retention.enabled && !drillFollows_)
        pruneThen(std::move(done));
    else
        done();
}

void BackupOperation::run(Reporter &reporter) {
    const QString stamp = backupStamp(now_());
    const QString name = backupFileName(stamp, settings_.backup.compress);
    if (stamp == lastStamp_) {
        Log::write(QStringLiteral("backup: refused: a backup of this second, %1, was started "
                                  "already")
                       .arg(name));
        emit finished(false);
        return;
    }
    lastStamp_ = stamp;
    const QString problem = BackupFiles::startProblem(
        settings_, {QStringLiteral("backup"), QStringLiteral("retention")});
    if (!problem.isEmpty()) {
        fail(reporter, kReport, problem, false);
        return;
    }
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
    const qint64 estimate = previous >= 0 ? previous : facts->dataBytes;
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
    return manifest;
}

void BackupOperation::dumpAccounts(const QString &stamp, std::function<void()> next) {
    const QString backup = backupFileName(stamp, settings_.backup.compress);
    const QString name = BackupFiles::accountsOf(backup);
    const QDir dir(settings_.backupFolder);
    accountsFailure_.clear();
    // An accounts file whose backup and manifest were removed by hand would take the name of
    // this one: a prune would remove it as named after a backup that is missing.
    if (QFile orphan(dir.filePath(name));
        orphan.exists() && !QFileInfo::exists(dir.filePath(backup)) &&
        !QFileInfo::exists(dir.filePath(BackupFiles::manifestNameOf(backup))) && orphan.remove())
        Log::write(QStringLiteral("backup: removed %1, an accounts file whose backup is missing")
                       .arg(orphan.fileName()));
    accountsWriter_ =
        std::make_shared<DumpWriter>(dir.filePath(BackupFiles::partOf(name)),
                                     settings_.backup.compress, settings_.backup.fileMode);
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
    tool->setOutputSink([writer = accountsWriter_](const QByteArray &data) {
        QString error;
        writer->write(data, &error);
        return error;
    });
    connect(tool, &ToolRun::ended, this,
            [this, tool, failed, next](const ToolRun::Outcome &outcome) {
                tool->deleteLater();
                QString error;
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

void BackupOperation::dump(Reporter &reporter, const QString &stamp, const DatabaseFacts &facts) {
    const QString name = backupFileName(stamp, settings_.backup.compress);
    const QString folder = settings_.backupFolder;
    const QString target = QDir(folder).filePath(name);
    auto writer =
        std::make_shared<DumpWriter>(QDir(folder).filePath(BackupFiles::partOf(name)),
                                     settings_.backup.compress, settings_.backup.fileMode);
    QString error;
    if (!writer->create(&error)) {
        accountsWriter_.reset();
        fail(reporter, kReport, error, false);
        return;
    }
    Manifest manifest = manifestFor(facts);
    manifest.file = name;
    manifest.started = now_();
    const QString accountsTarget = QDir(folder).filePath(BackupFiles::accountsOf(name));
    if (accountsWriter_) {
        manifest.accountsFile = BackupFiles::accountsOf(name);
        manifest.accountsSize = accountsWriter_->size();
        manifest.accountsSha256 = accountsWriter_->sha256();
    } else {
        manifest.accountsFailure = accountsFailure_;
    }
    const QString created = accountsWriter_
                                ? QStringLiteral("created %1 and %2").arg(target, accountsTarget)
                                : QStringLiteral("created %1; the accounts file failed: %2")
                                      .arg(target, accountsFailure_);

    auto *tool = new ToolRun(settings_, settings_.tools.dump, {settings_.database.name}, this);
    tool->setOutputSink([writer](const QByteArray &data) {
        QString error;
        writer->write(data, &error);
        return error;
    });
    start(reporter, kReport, tool, QStringLiteral("%1 into %2").arg(tool->displayName(), target),
          {created,
           [this, writer, accounts = accountsWriter_, accountsTarget, target, folder, name,
            manifest](const ToolRun::Outcome &) mutable {
               QString error;
               if (!writer->finish(&error))
                   return error;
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
               file_ = target;
               size_ = QFileInfo(target).size();
               return error;
           },
           [this, writer](const QString &failure) {
               if (!failure.isEmpty())
                   writer->discard();
               // Kept under its final name or, after a failure, removed with its writer.
               accountsWriter_.reset();
           }});
}

} // namespace sc
