/*
 * Restores a backup file into a database through a chain of steps, each started by the signal of
 * the one before. run() refuses what it can without reading the file, checks the file against its
 * manifest off the event loop, and then load() has account_ make the temporary account; its
 * ready() starts load_, whose finished() leads to loaded(), then to the definers' restore, the
 * account's drop, the accounts file in accountsLoad_, and conclude(), which emits finished().
 * loading_ is set by load() and cleared by stop(), and each step after the account is made checks
 * it, so a stop ends the chain at the next step while the temporary account is still dropped.
 */
#include "backup/RestoreOperation.h"

#include "backup/folder/BackupStamp.h"
#include "backup/folder/StoredBackups.h"
#include "backup/tool/ClientTarget.h"
#include "core/Background.h"
#include "core/Log.h"
#include "core/Settings.h"

#include <QDir>
#include <QFileInfo>

namespace sc {

namespace {
// The tables a refusal names; a database may hold hundreds.
constexpr qsizetype kTablesNamed = 5;
} // namespace

RestoreOperation::RestoreOperation(const Settings &settings, TimeSource now, TableLister tables,
                                   QObject *parent)
    : QObject(parent), settings_(settings), now_(std::move(now)), tables_(std::move(tables)),
      account_(settings) {
    // The temporary account may not create objects for other accounts: the load creates them
    // for itself, and they get their definers from the dump after it.
    load_.setRewriteDefiners(true);
    // Only the database load reports progress; the accounts file's load reports none.
    connect(&load_, &RestoreLoad::progress, this, &RestoreOperation::progress);
    connect(&load_, &RestoreLoad::finished, this, &RestoreOperation::loaded);
    // The accounts file is the last step, so its end concludes the restore; a failure here leaves
    // the restored database in place.
    connect(&accountsLoad_, &RestoreLoad::finished, this, [this](bool ok, const QString &reason) {
        if (ok)
            Log::write(QStringLiteral("restore: loaded the accounts, roles and grants of %1")
                           .arg(accountsFile_));
        conclude(ok, ok ? QString()
                        : QStringLiteral("the accounts file %1 did not load whole (the database "
                                         "\"%2\" was restored; a statement of the file that "
                                         "failed stopped none of the others): %3")
                              .arg(accountsFile_, database_, reason));
    });
    // Nothing was made, so there is no account to drop: the restore ends at once.
    connect(&account_, &RestoreAccount::failed, this,
            [this](const QString &reason) { conclude(false, reason); });
    connect(&account_, &RestoreAccount::ready, this, [this](const ClientTarget &account) {
        // stop() came while the account was being made: loaded(false) goes through dropAccount(),
        // so the account just made is dropped before the end.
        if (!loading_) {
            loaded(false, QStringLiteral("stopped before its end"));
            return;
        }
        Log::write(
            QStringLiteral("restore: loading %1 into the database \"%2\" with %3 as the "
                           "temporary account %4")
                .arg(file_, database_, QFileInfo(settings_.tools.client).fileName(), account.user));
        load_.start(account, settings_.tools.client, database_, file_);
    });
}

// Every field of the last run is reset first, so that a refusal leaves database() empty and
// failure() holds only this run's reason.
void RestoreOperation::run(const Request &request) {
    const QFileInfo info(request.file);
    file_ = info.absoluteFilePath();
    database_.clear();
    reason_.clear();
    accountsFile_.clear();
    started_ = now_();
    Log::write(QStringLiteral("restore: started on %1").arg(file_));
    if (!info.isFile()) {
        conclude(false, QStringLiteral("cannot read %1: %2")
                            .arg(file_, info.exists() ? QStringLiteral("not a file")
                                                      : QStringLiteral("no such file")));
        return;
    }
    QString manifestProblem;
    const std::optional<Manifest> manifest =
        manifestOf(info.absolutePath(), info.fileName(), &manifestProblem);
    // With force, a missing manifest is no refusal, but the checks that need it are skipped below.
    if (!manifest && !request.force) {
        conclude(false, QStringLiteral("%1 has no manifest the console wrote (%2): neither its "
                                       "database nor its SHA-256 can be checked; --force "
                                       "restores it without these checks")
                            .arg(file_, manifestProblem));
        return;
    }
    // The manifest names the database the backup was made of: a backup of another database
    // belongs to another console, and its tables would be taken for this database's.
    if (manifest && manifest->database != settings_.database.name) {
        conclude(false, QStringLiteral("%1 is a backup of the database \"%2\", not of \"%3\" "
                                       "(database/name)")
                            .arg(file_, manifest->database, settings_.database.name));
        return;
    }
    // force does not help here: the accounts file's name comes from the manifest alone.
    if (request.accounts) {
        if (!manifest) {
            conclude(false, QStringLiteral("--accounts loads only the accounts file a manifest "
                                           "lists, and %1 has none")
                                .arg(file_));
            return;
        }
        if (manifest->accountsFile.isEmpty()) {
            conclude(false, QStringLiteral("%1 has no accounts file: %2")
                                .arg(file_, manifest->accountsFailure.isEmpty()
                                                ? QStringLiteral("its backup kept none")
                                                : manifest->accountsFailure));
            return;
        }
        // The manifest names the accounts file relative to the backup's own folder.
        accountsFile_ = info.absoluteDir().filePath(manifest->accountsFile);
    }
    // With no into given and database/name "shop", the target is "shop_restore_" followed by
    // backupStamp() of the restore's start, a new database for each run.
    database_ =
        request.into.isEmpty()
            ? QStringLiteral("%1_restore_%2").arg(settings_.database.name, backupStamp(started_))
            : request.into;
    if (const QString refused = refusal(request); !refused.isEmpty()) {
        conclude(false, refused);
        return;
    }
    // Forced without a manifest: nothing to compare, so the load starts at once.
    if (!manifest) {
        Log::write(QStringLiteral("restore: warning: %1 has no manifest (%2); restored without "
                                  "the checks of its database and SHA-256 (--force)")
                       .arg(file_, manifestProblem));
        load();
        return;
    }
    // The lambda takes copies of the path and manifest, so the background work reads no member of
    // this object; the accounts file is hashed only when the backup file itself matched.
    runInBackground<QString>(
        this,
        [path = file_, manifest = *manifest, accounts = !accountsFile_.isEmpty()] {
            StoredBackup stored;
            stored.condition = compareWithManifest(path, manifest, &stored.detail);
            if (stored.condition == StoredBackup::Condition::Ok && accounts)
                stored.condition = compareAccountsWithManifest(QFileInfo(path).absolutePath(),
                                                               manifest, &stored.detail);
            if (stored.condition == StoredBackup::Condition::Ok)
                return QString();
            return QStringLiteral("%1 is not as the backup wrote it: %2 (%3)")
                .arg(path, stored.conditionText(), stored.detail);
        },
        [this](const QString &problem) {
            if (problem.isEmpty())
                load();
            else
                conclude(false, problem);
        });
}

// The checks run in order: the name's form, then the live database, then the server's tables, so a
// malformed name never reaches the server.
QString RestoreOperation::refusal(const Request &request) {
    if (const QString problem = RestoreLoad::databaseNameProblem(database_); !problem.isEmpty())
        return problem;
    // Table names may ignore case on the server, and so may database names.
    if (database_.compare(settings_.database.name, Qt::CaseInsensitive) == 0) {
        // Both flags given: the live database is accepted without listing its tables.
        if (request.replace && request.iKnow)
            return {};
        return QStringLiteral("\"%1\" is the live database (database/name): restoring into it "
                              "replaces its tables with the backup's and needs both --replace "
                              "and --i-know")
            .arg(database_);
    }
    QString error;
    const std::optional<QStringList> tables = tables_(database_, &error);
    if (!tables)
        return QStringLiteral("cannot read the tables of the database \"%1\": %2")
            .arg(database_, error);
    // With 7 tables, the message names the first 5 and then ", ...".
    if (!tables->isEmpty() && !request.replace)
        return QStringLiteral("the database \"%1\" holds tables (%2%3); --replace restores "
                              "over them")
            .arg(database_, tables->mid(0, kTablesNamed).join(QStringLiteral(", ")),
                 tables->size() > kTablesNamed ? QStringLiteral(", ...") : QString());
    return {};
}

void RestoreOperation::load() {
    // Set before create(), since ready() may follow before create() returns.
    loading_ = true;
    account_.create(database_);
}

void RestoreOperation::loaded(bool ok, const QString &reason) {
    // Definers are restored only after a load that succeeded and reported some; otherwise the
    // account is dropped at once.
    if (ok && !load_.definers().isEmpty()) {
        if (!loading_) {
            dropAccount(false, QStringLiteral("stopped before its end"));
            return;
        }
        // A single-shot connection, made anew for each load, so one run's handler never fires for
        // another.
        connect(
            &account_, &RestoreAccount::definersRestored, this,
            [this](const QString &problem) {
                if (problem.isEmpty())
                    Log::write(QStringLiteral("restore: gave %1 triggers, views, routines and "
                                              "events of \"%2\" their definers from the backup")
                                   .arg(load_.definers().size())
                                   .arg(database_));
                // A definer that cannot be restored fails the restore, but the loaded data stays.
                dropAccount(problem.isEmpty(), problem);
            },
            Qt::SingleShotConnection);
        account_.restoreDefiners(load_.definers());
        return;
    }
    dropAccount(ok, reason);
}

void RestoreOperation::dropAccount(bool ok, const QString &reason) {
    // The account is dropped on every path; a failed drop is only logged and changes neither ok
    // nor reason.
    connect(
        &account_, &RestoreAccount::dropped, this,
        [this, ok, reason](const QString &problem) {
            if (!problem.isEmpty())
                Log::write(QStringLiteral("restore: warning: %1").arg(problem));
            loadAccounts(ok, reason);
        },
        Qt::SingleShotConnection);
    account_.drop();
}

void RestoreOperation::loadAccounts(bool ok, const QString &reason) {
    // The accounts file loads only after the database succeeded; a failure passes its reason on
    // unchanged.
    if (!ok || accountsFile_.isEmpty()) {
        conclude(ok, reason);
        return;
    }
    if (!loading_) {
        conclude(false, QStringLiteral("stopped before its end"));
        return;
    }
    // The console's own account, since the temporary one is already dropped and could not make
    // accounts or grants anyway.
    const ClientTarget console = ClientTarget::of(settings_);
    Log::write(QStringLiteral("restore: loading the accounts file %1 with %2 as the console's "
                              "account %3")
                   .arg(accountsFile_, QFileInfo(settings_.tools.client).fileName(), console.user));
    accountsLoad_.startAccounts(console, settings_.tools.client, accountsFile_);
}

void RestoreOperation::stop() {
    // Stopping both loads is harmless for the idle one: RestoreLoad::stop() does nothing when
    // neither its scan nor its tool is under way.
    loading_ = false;
    load_.stop();
    accountsLoad_.stop();
}

void RestoreOperation::conclude(bool ok, const QString &reason) {
    // Kept for failure(); the duration is measured from started_ with the same time source that
    // set it.
    reason_ = reason;
    const double seconds = started_.msecsTo(now_()) / 1000.0;
    if (ok)
        Log::write(QStringLiteral("restore: restored %1 into the database \"%2\" in %3 s")
                       .arg(file_, database_)
                       .arg(seconds, 0, 'f', 1));
    else
        Log::write(QStringLiteral("restore: failed: %1").arg(reason));
    emit finished(ok);
}

} // namespace sc
