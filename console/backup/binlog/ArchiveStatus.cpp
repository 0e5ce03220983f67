/*
 * Reports whether the binary-log archive is kept and, if so, how far point-in-time restore
 * reaches: the chain's gap after the good backups, when the unbroken window starts, the last
 * archived event, and how far the archive lags the server. Backups come from their manifests;
 * those that cannot be read, have a failed drill or lack a binary-log position are skipped.
 */
#include "backup/binlog/ArchiveStatus.h"

#include "backup/binlog/ArchiveChain.h"
#include "backup/binlog/BinlogArchiver.h"
#include "backup/folder/BackupFiles.h"
#include "backup/folder/StoredBackups.h"
#include "core/Settings.h"

#include <QFileInfo>

namespace sc {

bool archiveKept(const Settings &settings) {
    const QString folder = BinlogArchiver::folderOf(settings);
    // The setting and an existing folder are both needed, so an archive that is switched off but
    // still on disk is not reported.
    return settings.pitr.archive != Settings::Pitr::Archive::Off && !folder.isEmpty() &&
           QFileInfo(folder).isDir();
}

std::optional<ArchiveFacts> archiveStatus(const Settings &settings,
                                          const std::optional<GtidState> &serverState,
                                          const QString &serverProblem, const QDateTime &now) {
    if (!archiveKept(settings))
        return std::nullopt;
    const QString folder = BinlogArchiver::folderOf(settings);
    ArchiveFacts facts;
    QString error;
    const std::optional<ArchiveChain> chain = ArchiveChain::read(folder, false, &error);
    if (!chain) {
        // An unreadable chain is reported as the gap itself, with no other facts filled in.
        facts.gap = error;
        return facts;
    }
    // Oldest first: the window starts at the first backup with an unbroken chain, and the
    // newest good backup's chain is the one that counts.
    bool anyBackup = false;
    for (const QString &name : BackupFiles::backupsIn(settings.backupFolder)) {
        const std::optional<Manifest> manifest = manifestOf(settings.backupFolder, name, &error);
        if (!manifest || manifest->drillFailed() || !manifest->binaryLog)
            continue;
        anyBackup = true;
        // The gap is overwritten for each backup, so the last good backup in the loop decides it;
        // a failed archive check in that backup's drill replaces it with the drill's reason.
        facts.gap = chain->gapAfter(*manifest->binaryLog);
        if (manifest->pitrVerified.value(QLatin1String("result")) == QJsonValue(false))
            facts.gap = QStringLiteral("the drill's check of the archive failed: %1")
                            .arg(manifest->pitrVerified.value(QLatin1String("reason")).toString());
        if (facts.gap.isEmpty() && !facts.windowStart.isValid())
            facts.windowStart = manifest->started;
        // A gap clears the window, so the window starts at the first unbroken backup after the
        // last broken one: with good, broken, good, it starts at the third.
        if (!facts.gap.isEmpty())
            facts.windowStart = QDateTime();
    }
    if (!anyBackup)
        facts.gap = QStringLiteral("no good backup with a binary-log position to start from");
    facts.lastEvent = chain->lastEvent();
    facts.serverProblem = serverProblem;
    // Lag is 0 when the chain's end covers the server's state; otherwise it is the seconds since
    // the last archived event, never negative; otherwise it is -1 when the archive holds no event.
    // Without a serverState, lagSeconds keeps its default.
    if (serverState)
        facts.lagSeconds = chain->end().covers(*serverState) ? 0
                           : facts.lastEvent.isValid()
                               ? std::max<qint64>(0, facts.lastEvent.secsTo(now))
                               : -1;
    if (serverState && facts.lagSeconds < 0)
        facts.serverProblem = QStringLiteral("the archive holds no event yet");
    return facts;
}

} // namespace sc
