#include "backup/BackupOperation.h"

#include "backup/BackupStamp.h"
#include "backup/OutcomeReport.h"
#include "backup/ToolRun.h"
#include "core/Log.h"
#include "core/Reporter.h"
#include "core/Settings.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace sc {

namespace {

const OutcomeReport kReport{StatusLine::Backup, QStringLiteral("backup"), QStringLiteral("backup"),
                            QStringLiteral("Back Up Ready Created ON"),
                            QStringLiteral("Back Up Failed ON")};

// The line the dump tool writes last. It alone proves nothing (the tool writes it after some
// failures too), nor does the exit status alone: a backup needs both.
bool endsWithCompletionLine(QFile &file) {
    constexpr qint64 tail = 256;
    if (file.size() > tail && !file.seek(file.size() - tail))
        return false;
    return file.readAll().trimmed().split('\n').last().startsWith("-- Dump completed");
}

// The dump while the tool writes it: a hidden file next to its final name, so that taking
// that name is one rename within one file system. Removed unless it became the backup.
class PartialDump {
public:
    explicit PartialDump(QString path) : path_(std::move(path)) {}
    ~PartialDump() { discard(); }
    PartialDump(const PartialDump &) = delete;
    PartialDump &operator=(const PartialDump &) = delete;

    QString path() const { return path_; }

    bool create(QString *error) {
        QFile file(path_);
        // Never an existing file: it may be another run's dump.
        created_ = file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
        if (!created_)
            *error = QStringLiteral("cannot create %1: %2").arg(path_, file.errorString());
        return created_;
    }

    bool keepAs(const QString &target, QString *error) {
        QFile file(path_);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read the dump: %1").arg(file.errorString());
            return false;
        }
        if (!endsWithCompletionLine(file)) {
            *error = QStringLiteral("the dump does not end with its completion line");
            return false;
        }
        // On disk before it takes the final name: a power cut must not leave an empty file
        // under that name.
        if (::fsync(file.handle()) != 0) {
            *error = QStringLiteral("cannot write the dump to disk: %1")
                         .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        file.close();
        // Does not replace an existing file.
        if (!file.rename(target)) {
            *error =
                QStringLiteral("cannot rename the dump to %1: %2").arg(target, file.errorString());
            return false;
        }
        kept_ = true;
        return true;
    }

    void discard() {
        if (created_ && !kept_)
            QFile::remove(path_);
        created_ = false;
    }

private:
    QString path_;
    bool created_ = false;
    bool kept_ = false;
};

} // namespace

void BackupOperation::run(Reporter &reporter) {
    const QString stamp = backupStamp(now_());
    const QString name = backupFileName(stamp);
    if (stamp == lastStamp_) {
        Log::write(QStringLiteral("backup: refused: a backup of this second, %1, was started "
                                  "already")
                       .arg(name));
        emit finished(false);
        return;
    }
    lastStamp_ = stamp;
    if (settings_.backupFolder.isEmpty()) {
        fail(reporter, kReport,
             QStringLiteral("no backup folder is set (backup/folder in the settings)"), false);
        return;
    }
    const QDir folder(settings_.backupFolder);
    const QString target = folder.filePath(name);
    auto partial = std::make_shared<PartialDump>(
        folder.filePath(QLatin1Char('.') + name + QStringLiteral(".part")));
    QString error;
    if (!partial->create(&error)) {
        fail(reporter, kReport, error, false);
        return;
    }

    auto *tool = new ToolRun(settings_, settings_.tools.dump, {settings_.database.name}, this);
    tool->setOutputFile(partial->path());
    start(reporter, kReport, tool, QStringLiteral("%1 into %2").arg(tool->displayName(), target),
          {QStringLiteral("created %1").arg(target),
           [partial, target](const ToolRun::Outcome &) {
               QString error;
               partial->keepAs(target, &error);
               return error;
           },
           [partial](const QString &failure) {
               if (!failure.isEmpty())
                   partial->discard();
           }});
}

} // namespace sc
