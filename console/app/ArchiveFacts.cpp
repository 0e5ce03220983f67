/*
 * Returns nothing when no archive is kept; otherwise builds the archive status from the server's
 * parsed GTID state, any problem met, and the current time.
 */
#include "app/ArchiveFacts.h"

#include "backup/binlog/ArchiveStatus.h"
#include "backup/binlog/Gtid.h"
#include "core/Settings.h"
#include "core/TimeSource.h"
#include "db/DatabaseSurvey.h"

namespace sc {

std::optional<ArchiveFacts> gatherArchiveFacts(const Settings &settings) {
    if (!archiveKept(settings))
        return std::nullopt;
    QString problem;
    const std::optional<QString> state = binaryLogState(settings.database, &problem);
    const std::optional<GtidState> parsed = state ? GtidState::parse(*state) : std::nullopt;
    // An unparsable state becomes the problem, quoting its text.
    if (state && !parsed)
        problem = QStringLiteral("the server gave the GTID state '%1'").arg(*state);
    return archiveStatus(settings, parsed, problem, systemNow());
}

} // namespace sc
