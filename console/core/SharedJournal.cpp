/*
 * Decides whether the journal once shared by all settings files belongs to one settings file, then
 * either moves it into that file's state folder or reads it where it lies. mayAdopt gates both
 * adoptSharedJournal and journalOf: it passes only when state/journal is not set, the file's own
 * journal does not yet exist, and the shared one does. sharedJournalIsOf then checks ownership
 * record by record.
 */
#include "core/SharedJournal.h"

#include "core/Log.h"
#include "core/Settings.h"
#include "core/StateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace sc {

namespace {

// Whether the console should look at the shared journal at all for settings.
bool mayAdopt(const Settings &settings) {
    return !settings.journalSet && !QFileInfo::exists(settings.journalFile) &&
           QFileInfo::exists(Settings::sharedJournalFile());
}

} // namespace

bool sharedJournalIsOf(const Settings &settings, QString *whyNot) {
    const RunOwner owner = RunOwner::of(settings);
    bool namesOurBackup = false;
    // A record naming a database the owner does not own ends the scan at once, while a record
    // naming none passes.
    for (const RunRecord &record : Journal(Settings::sharedJournalFile()).read()) {
        if (!record.database.isEmpty() && !owner.owns(record)) {
            *whyNot = QStringLiteral("it holds runs of %1").arg(record.database);
            return false;
        }
        // Only backup records that carry a file test the folder; a backup at /srv/b/x.sql, for
        // example, gives /srv/b, which must equal owner.folder.
        if (record.file.isEmpty() || record.operation != QLatin1String("backup"))
            continue;
        const QString folder = QDir::cleanPath(QFileInfo(record.file).absolutePath());
        if (folder != owner.folder) {
            *whyNot = QStringLiteral("it holds backups in %1, not in %2 (backup/folder)")
                          .arg(folder, owner.folder);
            return false;
        }
        namesOurBackup = true;
    }
    // A journal without any backup record, including an empty one, is not taken.
    if (!namesOurBackup)
        *whyNot = QStringLiteral("it names no backup in %1 (backup/folder)").arg(owner.folder);
    return namesOurBackup;
}

void adoptSharedJournal(const Settings &settings) {
    if (!mayAdopt(settings))
        return;
    const QString shared = Settings::sharedJournalFile();
    QString whyNot;
    if (!sharedJournalIsOf(settings, &whyNot)) {
        Log::write(QStringLiteral("journal: %1 is left where it is, not taken as the journal of "
                                  "%2: %3")
                       .arg(shared, settings.path, whyNot));
        return;
    }
    const Journal from(shared);
    const Journal to(settings.journalFile);
    QString error;
    // The rotated file first: a move cut short leaves the newer records where they were.
    bool moved = StateFile::makeFolder(QFileInfo(to.path()).absolutePath(), &error);
    // After the first failure moved stays false, so the current file is not renamed when the
    // rotated one, or the folder, failed.
    for (const auto &[source, target] :
         {std::pair{from.oldPath(), to.oldPath()}, std::pair{from.path(), to.path()}})
        if (moved && QFileInfo::exists(source))
            moved = QFile::rename(source, target);
    if (moved)
        Log::write(QStringLiteral("journal: %1 moved to %2, the journal of %3")
                       .arg(shared, settings.journalFile, settings.path));
    else
        Log::write(QStringLiteral("warning: journal: cannot move %1 to %2 (%3); it stays where "
                                  "it is")
                       .arg(shared, settings.journalFile,
                            error.isEmpty() ? QStringLiteral("rename failed") : error));
}

Journal journalOf(const Settings &settings) {
    QString ignored;
    // Reads the shared file in place without moving it, through a copy of settings whose
    // journalFile points at it.
    if (mayAdopt(settings) && sharedJournalIsOf(settings, &ignored)) {
        Settings shared = settings;
        shared.journalFile = Settings::sharedJournalFile();
        return Journal::of(shared);
    }
    return Journal::of(settings);
}

} // namespace sc
