#pragma once

#include <QString>
#include <QStringList>

namespace sc {

struct Settings;

// What the prune does to the binary-log archive: removes the listed files wholly before
// keepFrom, the binary-log file of the oldest backup kept (never one a kept backup needs, nor
// one not yet listed), the files first and then their lines of the index, each with a log
// line; a dry run only says which. Nothing when keepFrom is empty or there is no archive. The
// names that could not be removed go to kept.
void pruneArchive(const Settings &settings, const QString &keepFrom, bool dryRun,
                  QStringList *kept);

} // namespace sc
