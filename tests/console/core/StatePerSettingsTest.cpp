#include "core/CatchUp.h"
#include "core/Journal.h"
#include "core/Log.h"
#include "core/RunOwner.h"
#include "core/Settings.h"
#include "core/SharedJournal.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace sc {
namespace {

const QDateTime kEvening(QDate(2026, 12, 13), QTime(18, 10), QTimeZone::utc());

RunRecord backup(const QString &file, const QDateTime &time, bool ok = true) {
    RunRecord r;
    r.time = time;
    r.operation = QStringLiteral("backup");
    r.trigger = RunRecord::Trigger::Schedule;
    r.event = RunRecord::Event::Outcome;
    r.ok = ok;
    r.file = file;
    return r;
}

// Two settings files of one host, each with its database and backup folder, and the state
// folders under a private XDG_STATE_HOME.
class StatePerSettingsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QByteArray savedState = qgetenv("XDG_STATE_HOME");

    void SetUp() override {
        qputenv("XDG_STATE_HOME", dir.filePath(QStringLiteral("state")).toUtf8());
        ASSERT_TRUE(Log::open(dir.filePath(QStringLiteral("log"))));
    }
    void TearDown() override {
        Log::close();
        qputenv("XDG_STATE_HOME", savedState);
    }
    Settings load(const char *name, const QByteArray &text) const {
        const QString path = dir.filePath(QLatin1String(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        QString error;
        const Settings s = Settings::load(path, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return s;
    }
    Settings first() const {
        return load("first.conf", "[database]\nname=hospital\n[backup]\nfolder=" +
                                      dir.filePath(QStringLiteral("first")).toUtf8() + "\n");
    }
    Settings second() const {
        return load("second.conf", "[database]\nname=clinic\n[backup]\nfolder=" +
                                       dir.filePath(QStringLiteral("second")).toUtf8() + "\n");
    }
    QString logText() const {
        QFile log(dir.filePath(QStringLiteral("log")));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }
};

// Without state/journal each settings file has a folder of its own, named after the file and
// stable across starts; state/journal keeps its file; no file at all has the default folder.
TEST_F(StatePerSettingsTest, EachSettingsFileHasItsOwnStateFolder) {
    const Settings a = first();
    const Settings b = second();
    const QString root = dir.filePath(QStringLiteral("state/server-console/"));
    EXPECT_TRUE(a.journalFile.startsWith(root + QStringLiteral("first-")))
        << a.journalFile.toStdString();
    EXPECT_TRUE(b.journalFile.startsWith(root + QStringLiteral("second-")))
        << b.journalFile.toStdString();
    EXPECT_TRUE(a.journalFile.endsWith(QStringLiteral("/journal.jsonl")));
    EXPECT_NE(QFileInfo(a.journalFile).path(), QFileInfo(b.journalFile).path());
    EXPECT_EQ(first().journalFile, a.journalFile);
    EXPECT_FALSE(a.journalSet);

    // The same name in another folder is another settings file.
    QDir().mkpath(dir.filePath(QStringLiteral("other")));
    QFile::copy(dir.filePath(QStringLiteral("first.conf")),
                dir.filePath(QStringLiteral("other/first.conf")));
    EXPECT_NE(Settings::load(dir.filePath(QStringLiteral("other/first.conf"))).journalFile,
              a.journalFile);

    const Settings chosen =
        load("chosen.conf",
             "[state]\njournal=" + dir.filePath(QStringLiteral("j/journal.jsonl")).toUtf8() + "\n");
    EXPECT_EQ(chosen.journalFile, dir.filePath(QStringLiteral("j/journal.jsonl")));
    EXPECT_TRUE(chosen.journalSet);
    EXPECT_EQ(Settings::load({}).journalFile, root + QStringLiteral("default/journal.jsonl"));
}

// Two settings files pointed at one journal by hand: each reads only its own runs, so a backup
// of one database never vouches for the other, in the history, the catch-up or anywhere else.
TEST_F(StatePerSettingsTest, OneJournalByHandStillKeepsTheirRunsApart) {
    Settings a = first();
    Settings b = second();
    a.journalFile = b.journalFile = dir.filePath(QStringLiteral("shared.jsonl"));
    const Journal journalA = Journal::of(a);
    const Journal journalB = Journal::of(b);
    RunRecord yesterday =
        backup(dir.filePath(QStringLiteral("second/B1.sql")), kEvening.addDays(-1));
    ASSERT_TRUE(journalB.append(yesterday));
    ASSERT_TRUE(journalA.append(backup(dir.filePath(QStringLiteral("first/B2.sql")), kEvening)));

    const QList<RunRecord> ofA = journalA.read();
    ASSERT_EQ(ofA.size(), 1);
    EXPECT_TRUE(ofA[0].file.endsWith(QStringLiteral("first/B2.sql")));
    EXPECT_EQ(ofA[0].database, QStringLiteral("127.0.0.1:3306/hospital"));
    EXPECT_EQ(ofA[0].folder, dir.filePath(QStringLiteral("first")));
    const QList<RunRecord> ofB = journalB.read();
    ASSERT_EQ(ofB.size(), 1);
    EXPECT_TRUE(ofB[0].file.endsWith(QStringLiteral("second/B1.sql")));

    // Today's 18:04 backup of the second database was missed: the first's success at 18:10
    // does not make up for it.
    const QList<Schedule::Entry> backupOnly = {{QTime(18, 4), Operation::Backup}};
    EXPECT_EQ(missedRuns(RunHistory(ofB), backupOnly, kEvening.addSecs(600), 60),
              QList<Operation>{Operation::Backup});
    EXPECT_TRUE(missedRuns(RunHistory(ofA), backupOnly, kEvening.addSecs(600), 60).isEmpty());

    // The same database in another backup folder is another owner too.
    Settings moved = a;
    moved.backupFolder = dir.filePath(QStringLiteral("elsewhere"));
    EXPECT_TRUE(Journal::of(moved).read().isEmpty());
}

// Records written before records named their owner are read as before while only one
// settings file writes the journal, and no longer once another has written to it.
TEST_F(StatePerSettingsTest, RecordsWithoutOwnerCountUntilAnotherOwnerWrites) {
    Settings a = first();
    Settings b = second();
    a.journalFile = b.journalFile = dir.filePath(QStringLiteral("old.jsonl"));
    ASSERT_TRUE(Journal(a.journalFile)
                    .append(backup(dir.filePath(QStringLiteral("first/OLD.sql")), kEvening)));
    RunRecord failed = backup({}, kEvening.addSecs(60), false);
    ASSERT_TRUE(Journal(a.journalFile).append(failed));
    EXPECT_EQ(Journal::of(a).read().size(), 2);
    // A backup in another folder is never another settings file's good backup.
    EXPECT_EQ(Journal::of(b).read().size(), 1);

    ASSERT_TRUE(Journal::of(a).append(
        backup(dir.filePath(QStringLiteral("first/NEW.sql")), kEvening.addDays(1))));
    EXPECT_EQ(Journal::of(a).read().size(), 3);
    EXPECT_TRUE(Journal::of(b).read().isEmpty());
}

// The journal all settings files shared before: taken over by the settings file whose backups
// it names, read by its --run status until then, and left alone for any other.
TEST_F(StatePerSettingsTest, TheSharedJournalGoesToTheSettingsFileWhoseRunsItHolds) {
    const Settings a = first();
    const Settings b = second();
    const QString shared = Settings::sharedJournalFile();
    ASSERT_TRUE(Journal(shared).append(
        backup(dir.filePath(QStringLiteral("first/BACKUP20261212180400.sql")), kEvening)));
    ASSERT_TRUE(Journal(shared).append(backup({}, kEvening.addDays(1), false)));

    QString whyNot;
    EXPECT_FALSE(sharedJournalIsOf(b, &whyNot));
    EXPECT_TRUE(whyNot.contains(dir.filePath(QStringLiteral("first")))) << whyNot.toStdString();
    EXPECT_EQ(journalOf(b).read().size(), 0);
    adoptSharedJournal(b);
    EXPECT_TRUE(QFileInfo::exists(shared));
    EXPECT_TRUE(logText().contains(QStringLiteral("is left where it is")))
        << logText().toStdString();

    EXPECT_EQ(journalOf(a).path(), shared);
    EXPECT_EQ(journalOf(a).read().size(), 2);
    adoptSharedJournal(a);
    EXPECT_FALSE(QFileInfo::exists(shared));
    EXPECT_EQ(journalOf(a).path(), a.journalFile);
    EXPECT_EQ(Journal::of(a).read().size(), 2);
    EXPECT_TRUE(logText().contains(QStringLiteral("moved to ") + a.journalFile));
}

// A journal with no backup of the settings file's folder is not taken, nor one that holds
// records of another owner.
TEST_F(StatePerSettingsTest, ASharedJournalWithoutProofIsNotTaken) {
    const Settings a = first();
    const QString shared = Settings::sharedJournalFile();
    RunRecord repair = backup({}, kEvening);
    repair.operation = QStringLiteral("repair");
    ASSERT_TRUE(Journal(shared).append(repair));
    QString whyNot;
    EXPECT_FALSE(sharedJournalIsOf(a, &whyNot));
    EXPECT_TRUE(whyNot.contains(QStringLiteral("names no backup"))) << whyNot.toStdString();

    ASSERT_TRUE(Journal(shared).append(
        backup(dir.filePath(QStringLiteral("first/BACKUP20261212180400.sql")), kEvening)));
    EXPECT_TRUE(sharedJournalIsOf(a, &whyNot));
    Settings viaShared = second();
    viaShared.journalFile = shared;
    ASSERT_TRUE(Journal::of(viaShared).append(repair)); // a record naming another owner
    EXPECT_FALSE(sharedJournalIsOf(a, &whyNot));
    EXPECT_TRUE(whyNot.contains(QStringLiteral("127.0.0.1:3306/clinic"))) << whyNot.toStdString();
}

} // namespace
} // namespace sc
