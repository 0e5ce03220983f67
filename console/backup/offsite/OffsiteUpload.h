#pragma once

#include "backup/offsite/OffsiteItem.h"
#include "backup/offsite/OffsiteRecord.h"

#include <QDateTime>
#include <atomic>

namespace sc {

struct Settings;

// One copy of an item, from a worker thread: the local file read once, its SHA-256 checked
// against the item's, encrypted by age on the way (never a plain copy on disk), uploaded by
// rclone to a hidden name, the object checked against the stream sent (see
// OffsiteRemote::checkObject), then moved to its name and its record written beside it. Each
// step is bounded by offsite/timeout; stop ends it early.
struct OffsiteUploadResult {
    bool ok = false;
    QString reason; // why not
    OffsiteRecord record;
};
OffsiteUploadResult uploadOffsite(const Settings &settings, const OffsiteItem &item,
                                  const QDateTime &backupTime, const std::atomic_bool &stop);

} // namespace sc
