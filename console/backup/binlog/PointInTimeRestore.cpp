/*
 * Drives a restore to a moment in three steps chained by signals: a plan built on a background
 * thread, the planned backup loaded by restore_, then the archive replayed by replay_. Every
 * failure and the successful end pass through conclude, which keeps the reason and emits finished.
 * stop sets stopped_ and asks both operations to stop, and replay() checks stopped_ before it
 * starts anything.
 */
#include "backup/binlog/PointInTimeRestore.h"

#include "backup/binlog/BinlogArchiver.h"
#include "backup/tool/ClientTarget.h"
#include "core/Background.h"
#include "core/Log.h"
#include "core/PointInTime.h"
#include "core/Settings.h"

#include <QDir>
#include <QFileInfo>

namespace sc {

PointInTimeRestore::PointInTimeRestore(const Settings &settings, TimeSource now,
                                       RestoreOperation::TableLister tables, QObject *parent)
    : QObject(parent), settings_(settings), now_(now), restore_(settings, now, std::move(tables)),
      replay_(settings) {
    // An empty failure text from the replay is taken as success.
    connect(&replay_, &ArchiveReplay::finished, this,
            [this](const QString &failure) { replayed(failure.isEmpty(), failure); });
    // restore_ only loads the backup; its success is what starts the replay.
    connect(&restore_, &RestoreOperation::finished, this, [this](bool ok) {
        if (!ok)
            conclude(false, restore_.failure());
        else
            replay();
    });
}

void PointInTimeRestore::run(const RestoreOperation::Request &request) {
    request_ = request;
    stopped_ = false;
    reason_.clear();
    // A request with a moment targets that moment; otherwise it targets the GTID given in atGtid.
    target_ = request.at ? ReplayTarget{*request.at, std::nullopt}
                         : ReplayTarget{QDateTime(), Gtid::parse(request.atGtid)};
    Log::write(QStringLiteral("restore: to %1 (nothing committed %2 it)")
                   .arg(target_.text(),
                        target_.gtid ? QStringLiteral("from") : QStringLiteral("at or after")));
    using Planned = std::pair<std::optional<ReplayPlan>, QString>;
    runInBackground<Planned>(
        this,
        [backups = settings_.backupFolder, archive = BinlogArchiver::folderOf(settings_),
         target = target_, now = now_()] {
            QString refusal;
            // Every archived file as the index lists it: a damaged one is a gap.
            const std::optional<ArchiveChain> chain = ArchiveChain::read(archive, true, &refusal);
            if (!chain)
                return Planned(std::nullopt, refusal);
            std::optional<ReplayPlan> plan =
                planReplay(backups, archive, *chain, target, now, &refusal);
            return Planned(plan, refusal);
        },
        [this](Planned result) { planned(result.first, result.second); });
}

void PointInTimeRestore::planned(const std::optional<ReplayPlan> &plan, const QString &refusal) {
    if (!plan) {
        conclude(false, QStringLiteral("no restore to %1: %2").arg(target_.text(), refusal));
        return;
    }
    plan_ = *plan;
    Log::write(QStringLiteral("restore: the backup %1 (of %2), then %3 transactions of the "
                              "archive after %4")
                   .arg(plan_.backup, pointInTimeText(plan_.backupStarted.toLocalTime()))
                   .arg(plan_.transactions)
                   .arg(plan_.from.text()));
    // The load is the caller's request with the planned backup's path and neither moment nor GTID,
    // so restore_ loads that one backup as a plain restore.
    RestoreOperation::Request load = request_;
    load.file = QDir(settings_.backupFolder).filePath(plan_.backup);
    load.at.reset();
    load.atGtid.clear();
    restore_.run(load);
}

void PointInTimeRestore::replay() {
    if (stopped_) {
        conclude(false, QStringLiteral("stopped before its end"));
        return;
    }
    // No files means nothing lies between the backup and the target: the replay is skipped and
    // success reported straight away.
    if (plan_.files.isEmpty()) {
        replayed(true, {});
        return;
    }
    const QDir archive(BinlogArchiver::folderOf(settings_));
    // The replay starts after the backup's GTID state (from) and ends at plan_.stop, the last
    // transaction to replay in each domain that moves.
    ArchiveReplay::Request replay{
        ClientTarget::of(settings_), restore_.database(), {}, plan_.from, plan_.stop};
    for (const QString &file : plan_.files)
        replay.files.append(archive.filePath(file));
    Log::write(QStringLiteral("restore: replaying %1 archived files into the database \"%2\" "
                              "with the console's account")
                   .arg(plan_.files.size())
                   .arg(restore_.database()));
    replay_.start(replay);
}

void PointInTimeRestore::replayed(bool ok, const QString &reason) {
    if (!ok) {
        conclude(false, QStringLiteral("the backup %1 was restored into \"%2\", but the replay "
                                       "of the archive failed: %3")
                            .arg(plan_.backup, restore_.database(), reason));
        return;
    }
    // The last transaction's time is in seconds since the epoch; the part is shown only when a
    // transaction was replayed.
    const QString last =
        plan_.last ? QStringLiteral("; the last: %1 of %2")
                         .arg(plan_.last->gtid.text(),
                              pointInTimeText(QDateTime::fromSecsSinceEpoch(plan_.last->time)))
                   : QString();
    Log::write(QStringLiteral("restore: replayed %1 transactions from %2 archived files into "
                              "\"%3\"%4%5")
                   .arg(plan_.transactions)
                   .arg(plan_.files.size())
                   .arg(restore_.database(), last,
                        plan_.targetSecondLeftOut
                            ? QStringLiteral(" (those stamped in the target's own second left "
                                             "out: the server stamps to the second)")
                            : QString()));
    conclude(true, {});
}

// stop does not call conclude itself: finished follows from the running step reporting its
// failure, or from replay() seeing stopped_ once the load ends.
void PointInTimeRestore::stop() {
    stopped_ = true;
    restore_.stop();
    replay_.stop(QStringLiteral("stopped before its end"));
}

// The reason stays readable through failure() after finished; it is empty on success.
void PointInTimeRestore::conclude(bool ok, const QString &reason) {
    reason_ = reason;
    if (!ok)
        Log::write(QStringLiteral("restore: failed: %1").arg(reason));
    emit finished(ok);
}

} // namespace sc
