/*
 * Builds the console's health report. Each check reads the journal, the facts gathered from disk
 * and the backup layer, and the settings' thresholds, and returns a name, a Health and a text.
 * checkHealth runs five base checks and then appends the optional ones that apply. overallHealth
 * and the text and JSON writers then turn the list into output. All severity comparisons go
 * through rank, so a check can only raise a result, never lower it, and Unknown sorts between OK
 * and Warning.
 */
#include "core/HealthCheck.h"

#include "core/PointInTime.h"
#include "core/RunLock.h"
#include "core/UndoFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QStorageInfo>
#include <algorithm>
#include <array>

namespace sc {

namespace {

// Free space wanted before a backup, as a multiple of its estimated size (as the backup asks).
constexpr double kSpaceMargin = 1.2;

// Local time to the second in a fixed pattern, the same under any locale.
QString moment(const QDateTime &time) {
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Integer division truncates: a record 7199 s old shows "1 h ago".
QString when(const QDateTime &time, const QDateTime &now) {
    // Within the clock tolerance a record may be a little ahead: it is not from the future.
    const qint64 hours = std::max<qint64>(0, time.secsTo(now) / 3600);
    return QStringLiteral("%1 (%2 h ago)").arg(moment(time)).arg(hours);
}

// What is dated ahead of now, in the journal and among the manifests; empty when nothing is.
QString clockProblem(const RunHistory &history, const BackupFacts &facts, const QDateTime &now) {
    QStringList found;
    // Only the newest of the records ahead is named, with their count. Three records ahead give "3
    // journal record(s) dated after now, the latest ...".
    if (const QList<RunRecord> ahead = history.datedAhead(now); !ahead.isEmpty()) {
        // A default QDateTime is invalid and compares below every valid one, so the first record
        // replaces it.
        QDateTime latest;
        for (const RunRecord &r : ahead)
            latest = std::max(latest, r.time);
        found.append(QStringLiteral("%1 journal record(s) dated after now, the latest %2")
                         .arg(ahead.size())
                         .arg(moment(latest)));
    }
    // Each manifest is tested on its own, so every manifest dated ahead gets its own entry.
    for (auto it = facts.manifestTimes.cbegin(); it != facts.manifestTimes.cend(); ++it)
        if (isDatedAhead(it.value(), now))
            found.append(
                QStringLiteral("the manifest of %1 dated %2").arg(it.key(), moment(it.value())));
    // An empty string means no problem, and backupCheck tests for exactly that.
    if (found.isEmpty())
        return {};
    return QStringLiteral("clock problem: %1 (now is %2; what is dated ahead never counts as "
                          "fresh)")
        .arg(found.join(QStringLiteral(", ")), moment(now));
}

// Uses the C locale and SI units with one decimal, so 1500000 bytes read "1.5 MB" whatever the
// system locale.
QString bytesText(qint64 bytes) {
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

// The alert group supplies the thresholds, so any problem in it gives Unknown instead of judging
// against bad numbers.
HealthCheck backupAgeCheck(const Settings &settings, const RunHistory &history,
                           const BackupFacts &facts, const QDateTime &now) {
    const QString name = QStringLiteral("backup");
    if (const QStringList problems = settings.problemsIn({QStringLiteral("alert")});
        !problems.isEmpty())
        return {name, Health::Unknown, problems.join(QStringLiteral("; "))};
    const std::optional<RunRecord> good = history.newestGoodBackup({now, facts.usable});
    if (!good)
        return {name, Health::Critical, QStringLiteral("no good backup in the journal")};
    const QString text =
        QStringLiteral("newest good backup %1 %2").arg(good->file, when(good->time, now));
    // Compared strictly, in seconds. With backup_warning_hours 24, a backup exactly 24 h old is OK
    // and one 24 h 1 s old is a warning.
    const qint64 ageSeconds = good->time.secsTo(now);
    if (ageSeconds > qint64(settings.alert.backupCriticalHours) * 3600)
        return {name, Health::Critical, text};
    if (ageSeconds > qint64(settings.alert.backupWarningHours) * 3600)
        return {name, Health::Warning, text};
    return {name, Health::Ok, text};
}

// The position in this list, not the enum's value: Unknown (3) ranks below Warning (1). A value
// outside the list would rank 4.
int rank(Health health) {
    constexpr std::array<Health, 4> order = {Health::Ok, Health::Unknown, Health::Warning,
                                             Health::Critical};
    return int(std::find(order.begin(), order.end(), health) - order.begin());
}

HealthCheck backupCheck(const Settings &settings, const RunHistory &history,
                        const BackupFacts &facts, const QDateTime &now) {
    HealthCheck check = backupAgeCheck(settings, history, facts, now);
    if (const QString clock = clockProblem(history, facts, now); !clock.isEmpty()) {
        check.text += QStringLiteral("; ") + clock;
        // A clock problem raises OK or Unknown to Warning and leaves Warning and Critical as they
        // are.
        if (rank(check.health) < rank(Health::Warning))
            check.health = Health::Warning;
    }
    return check;
}

// No drill in the journal is OK. drillCheck separately reports the backups that still await a
// drill.
HealthCheck lastDrillCheck(const RunHistory &history, const BackupFacts &facts,
                           const QDateTime &now) {
    const QString name = QStringLiteral("drill");
    const std::optional<RunRecord> last = history.lastOutcome(QStringLiteral("drill"), now);
    if (!last)
        return {name, Health::Ok, QStringLiteral("no drill in the journal")};
    // A failed last drill is Critical, whatever its age.
    if (!last->ok)
        return {
            name, Health::Critical,
            QStringLiteral("last drill %1 failed: %2").arg(when(last->time, now), last->reason)};
    // A backup that is gone is not named.
    if (facts.usable && !facts.usable(last->file))
        return {name, Health::Ok,
                QStringLiteral("last drill %1 passed").arg(when(last->time, now))};
    return {name, Health::Ok,
            QStringLiteral("last drill %1 restored %2").arg(when(last->time, now), last->file)};
}

// While a drill runs (facts.drill names the lock holder), undrilled backups are only listed.
// Without one, they raise the result to at least Warning.
HealthCheck drillCheck(const RunHistory &history, const BackupFacts &facts, const QDateTime &now) {
    HealthCheck check = lastDrillCheck(history, facts, now);
    if (facts.undrilled.isEmpty())
        return check;
    const QString files = facts.undrilled.join(QStringLiteral(", "));
    if (!facts.drill.isEmpty()) {
        check.text +=
            QStringLiteral("; drill under way (%1), not drilled yet: %2").arg(facts.drill, files);
        return check;
    }
    check.text += QStringLiteral("; not drilled (its drill has no result: not good until a drill "
                                 "passes; drilled at the next start or verify): %1")
                      .arg(files);
    if (rank(check.health) < rank(Health::Warning))
        check.health = Health::Warning;
    return check;
}

// A failed repair is only a warning, never critical.
HealthCheck repairCheck(const Settings &settings, const RunHistory &history, const QDateTime &now) {
    const QString name = QStringLiteral("repair");
    const std::optional<RunRecord> last = history.lastOutcome(QStringLiteral("repair"), now);
    if (!last)
        return {name, Health::Ok, QStringLiteral("no repair in the journal")};
    if (!last->ok)
        return {
            name, Health::Warning,
            QStringLiteral("last repair %1 failed: %2").arg(when(last->time, now), last->reason)};
    const QString text = QStringLiteral("last repair %1 succeeded").arg(when(last->time, now));
    // Reuses the backup warning threshold. With backup_warning_hours 24, a successful repair 25 h
    // ago is a warning.
    if (last->time.secsTo(now) > qint64(settings.alert.backupWarningHours) * 3600)
        return {name, Health::Warning, text};
    return {name, Health::Ok, text};
}

// Estimates the next backup by the size of the last successful one. After a 10 GB backup, free
// space under 10 GB is critical, under 12 GB (the 1.2 margin) a warning, and anything more OK.
HealthCheck spaceCheck(const Settings &settings, const RunHistory &history,
                       const HealthFacts &facts) {
    const QString name = QStringLiteral("space");
    if (settings.backupFolder.isEmpty())
        return {name, Health::Critical, QStringLiteral("backup/folder is not set")};
    // freeBytes stays -1 when gather could not read the volume.
    if (facts.freeBytes < 0)
        return {name, Health::Unknown,
                QStringLiteral("cannot read the free space of %1").arg(settings.backupFolder)};
    const QString free =
        QStringLiteral("%1 free in %2").arg(bytesText(facts.freeBytes), settings.backupFolder);
    const std::optional<RunRecord> last = history.lastSuccess(QStringLiteral("backup"));
    // A negative recorded size means the size is not known, so the check stays OK instead of
    // guessing.
    if (!last || last->size < 0)
        return {name, Health::Ok, free + QStringLiteral(", no backup size to estimate from")};
    const QString text =
        QStringLiteral("%1, next backup about %2").arg(free, bytesText(last->size));
    if (facts.freeBytes < last->size)
        return {name, Health::Critical, text};
    // Done in double so the 1.2 margin applies without truncation.
    if (double(facts.freeBytes) < double(last->size) * kSpaceMargin)
        return {name, Health::Warning, text};
    return {name, Health::Ok, text};
}

// The newest off-site copy that passed its check after the upload, against the alert ages; a
// warning while copies leave unencrypted.
HealthCheck offsiteCheck(const Settings &settings, const RunHistory &history,
                         const QDateTime &now) {
    const QString name = QStringLiteral("offsite");
    if (const QStringList problems =
            settings.problemsIn({QStringLiteral("offsite"), QStringLiteral("alert")});
        !problems.isEmpty())
        return {name, Health::Unknown, problems.join(QStringLiteral("; "))};
    const std::optional<RunRecord> copy = history.lastSuccess(QStringLiteral("offsite-copy"));
    // Starts Critical so that having no verified copy stays critical. A found copy replaces both
    // text and health.
    HealthCheck check{name, Health::Critical,
                      QStringLiteral("no verified off-site copy in the journal")};
    if (copy) {
        check.text = QStringLiteral("newest verified off-site copy %1 %2")
                         .arg(copy->file, when(copy->time, now));
        // A copy dated ahead gets age -1 and so is Critical. With warning 24 h and critical 48 h,
        // an age of 30 h is a warning and 49 h is critical.
        const qint64 age = isDatedAhead(copy->time, now) ? -1 : copy->time.secsTo(now);
        check.health = age < 0 || age > qint64(settings.alert.offsiteCriticalHours) * 3600
                           ? Health::Critical
                       : age > qint64(settings.alert.offsiteWarningHours) * 3600 ? Health::Warning
                                                                                 : Health::Ok;
    }
    // The latest attempt's failure only adds text; health stays as the copy's age set it.
    if (const std::optional<RunRecord> last = history.lastOutcome(QStringLiteral("offsite"), now);
        last && !last->ok)
        check.text += QStringLiteral("; the last copy failed: %1").arg(last->reason);
    // Unencrypted copies raise the result to at least Warning and never lower a Critical.
    if (settings.offsite.encrypt == Settings::Offsite::Encrypt::None) {
        check.text += QStringLiteral("; copies leave unencrypted (offsite/encrypt=none)");
        if (rank(check.health) < rank(Health::Warning))
            check.health = Health::Warning;
    }
    return check;
}

// Both ends must be valid to print a window.
QString windowText(const ArchiveFacts &archive) {
    if (!archive.windowStart.isValid() || !archive.lastEvent.isValid())
        return QStringLiteral("no moment is restorable from the archive");
    return QStringLiteral("restorable from %1 to %2")
        .arg(pointInTimeText(archive.windowStart.toLocalTime()),
             pointInTimeText(archive.lastEvent.toLocalTime()));
}

// Tested in order: a gap is Critical at once, an unknown lag (-1) is a warning, and then the lag
// thresholds apply with >=. With warning 60 s, a lag of exactly 60 s is already a warning, unlike
// the strict > of the hour checks.
HealthCheck pitrCheck(const Settings &settings, const ArchiveFacts &archive) {
    const QString name = QStringLiteral("pitr");
    const QString window = windowText(archive);
    if (!archive.gap.isEmpty())
        return {name, Health::Critical,
                QStringLiteral("point-in-time recovery broken after the newest backup: %1; %2 "
                               "(the next backup starts a new unbroken chain)")
                    .arg(archive.gap, window)};
    if (archive.lagSeconds < 0)
        return {name, Health::Warning,
                QStringLiteral("%1; the archive's lag is not known: %2")
                    .arg(window, archive.serverProblem)};
    const QString text = QStringLiteral("%1; the archive is %2 s behind the server")
                             .arg(window)
                             .arg(archive.lagSeconds);
    if (archive.lagSeconds >= settings.pitr.lagCriticalSeconds)
        return {name, Health::Critical, text};
    if (archive.lagSeconds >= settings.pitr.lagWarningSeconds)
        return {name, Health::Warning, text};
    return {name, Health::Ok, text};
}

// No console lock holder means nothing drives the schedule, which is a warning.
HealthCheck consoleCheck(const HealthFacts &facts) {
    const QString name = QStringLiteral("console");
    if (facts.console.isEmpty())
        return {name, Health::Warning,
                QStringLiteral("no console is running: nothing runs the schedule")};
    return {name, Health::Ok, QStringLiteral("console running: %1").arg(facts.console)};
}

} // namespace

// Unknown, and any value outside the four, gives "UNKNOWN".
QString healthName(Health health) {
    switch (health) {
    case Health::Ok:
        return QStringLiteral("OK");
    case Health::Warning:
        return QStringLiteral("WARNING");
    case Health::Critical:
        return QStringLiteral("CRITICAL");
    case Health::Unknown:
        break;
    }
    return QStringLiteral("UNKNOWN");
}

// Each fact keeps its default when it cannot be read. freeBytes stays -1 without a folder or when
// the volume is not valid and ready, and the undo counts stay 0 without a folder. The console
// holder comes from the lock path beside the journal.
HealthFacts HealthFacts::gather(const Settings &settings) {
    HealthFacts facts;
    if (!settings.backupFolder.isEmpty()) {
        const QStorageInfo storage(settings.backupFolder);
        if (storage.isValid() && storage.isReady())
            facts.freeBytes = storage.bytesAvailable();
    }
    if (!settings.backupFolder.isEmpty()) {
        const UndoFiles::Count undo =
            UndoFiles::countIn(UndoFiles::folderOf(settings.backupFolder));
        facts.undoRecords = undo.records;
        facts.undoRecordsNotUndone = undo.notUndone;
    }
    facts.console =
        RunLock::holderOf(RunLock::pathFor(settings.journalFile, QStringLiteral("console")));
    return facts;
}

// The five base checks come first in a fixed order. Then offsite, consistency, undo, binlog and
// pitr are appended in that order when they apply, so the text and JSON list them that way.
QList<HealthCheck> checkHealth(const Settings &settings, const RunHistory &history,
                               const HealthFacts &facts, const QDateTime &now,
                               const BackupFacts &backups) {
    QList<HealthCheck> checks{backupCheck(settings, history, backups, now),
                              drillCheck(history, backups, now),
                              repairCheck(settings, history, now),
                              spaceCheck(settings, history, facts), consoleCheck(facts)};
    if (settings.offsite.enabled())
        checks.append(offsiteCheck(settings, history, now));
    // A non-empty lockedBy means the newest dump held table locks. It is always a warning, since
    // it names tables to convert.
    if (!backups.lockedBy.isEmpty())
        checks.append({QStringLiteral("consistency"), Health::Warning,
                       QStringLiteral("the newest backup locked the database's tables for its "
                                      "whole dump, holding every writer, because these tables "
                                      "have no transactions: %1; convert them to InnoDB (ALTER "
                                      "TABLE name ENGINE=InnoDB) and the dump reads a snapshot")
                           .arg(backups.lockedBy.join(QStringLiteral(", ")))});
    // Only informational: kept undo records never change the overall health.
    if (facts.undoRecords > 0)
        checks.append({QStringLiteral("undo"), Health::Ok,
                       QStringLiteral("%1 undo records of the stock reset, clean-up and lab "
                                      "restore are kept (undo/keep_days %2), %3 of them not "
                                      "undone; --run undo --list lists them")
                           .arg(facts.undoRecords)
                           .arg(settings.undo.keepDays)
                           .arg(facts.undoRecordsNotUndone)});
    // Compared with false, so only a manifest that says there is no binary log adds this line. An
    // empty optional, where the manifest is silent, adds nothing.
    if (backups.binaryLog == false)
        checks.append({QStringLiteral("binlog"), Health::Ok,
                       QStringLiteral("the server writes no binary log, so point-in-time "
                                      "recovery is not possible on it; the server settings "
                                      "log_bin, binlog_format=ROW and server_id turn it on")});
    if (backups.archive)
        checks.append(pitrCheck(settings, *backups.archive));
    return checks;
}

// Kept out of checkHealth's list; nullopt when the password is not the default.
std::optional<HealthCheck> passwordCheck(const Settings &settings) {
    if (!settings.usesDefaultPassword())
        return std::nullopt;
    return HealthCheck{QStringLiteral("password"), Health::Warning,
                       QStringLiteral("the database password is the built-in default: set "
                                      "database/password in the settings file")};
}

// Ranks through rank, so {OK, Unknown, Warning} gives Warning even though Unknown's code is
// highest. An empty list gives OK.
Health overallHealth(const QList<HealthCheck> &checks) {
    Health worst = Health::Ok;
    for (const HealthCheck &check : checks)
        if (rank(check.health) > rank(worst))
            worst = check.health;
    return worst;
}

// Each check gives one line ending in a newline; an empty list gives an empty string.
QString healthText(const QList<HealthCheck> &checks) {
    QString text;
    for (const HealthCheck &check : checks)
        text += QStringLiteral("%1 %2: %3\n").arg(check.name, healthName(check.health), check.text);
    return text;
}

// Each "code" is the enum's numeric value, the exit code monitoring expects. The top-level status
// is overallHealth, and the output is compact JSON ending in a newline.
QByteArray healthJson(const QList<HealthCheck> &checks) {
    QJsonArray array;
    for (const HealthCheck &check : checks)
        array.append(QJsonObject{{QStringLiteral("name"), check.name},
                                 {QStringLiteral("status"), healthName(check.health)},
                                 {QStringLiteral("code"), int(check.health)},
                                 {QStringLiteral("text"), check.text}});
    const Health overall = overallHealth(checks);
    return QJsonDocument(QJsonObject{{QStringLiteral("status"), healthName(overall)},
                                     {QStringLiteral("code"), int(overall)},
                                     {QStringLiteral("checks"), array}})
               .toJson(QJsonDocument::Compact) +
           '\n';
}

} // namespace sc
