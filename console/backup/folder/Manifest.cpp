/*
 * A backup's manifest is turned into indented JSON and written into the backup folder. The file is
 * first written under a hidden part name, given the setting's mode, synced, and only then renamed
 * to its final name. Optional sections appear only when their members are set. The drill state is
 * read from the "result" key of the verified object. writeInto() refuses an existing manifest, and
 * replaceIn() replaces it atomically.
 */
#include "backup/folder/Manifest.h"

#include "backup/folder/BackupFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace sc {

namespace {

// The count is the list's size: ["a","b"] gives {"count":2,"names":["a","b"]}.
QJsonObject namesObject(const QStringList &names) {
    return {{QStringLiteral("count"), names.size()},
            {QStringLiteral("names"), QJsonArray::fromStringList(names)}};
}

// The table count is the number of entries in objects.engines, and the versioned count the number
// in objects.versioned. history_dumped is written even when no table is versioned.
QJsonObject objectsJson(const DatabaseObjects &objects, bool historyDumped) {
    QJsonObject engines;
    for (auto it = objects.engines.begin(); it != objects.engines.end(); ++it)
        engines.insert(it.key(), it.value());
    QJsonObject history;
    for (auto it = objects.versioned.begin(); it != objects.versioned.end(); ++it)
        history.insert(it.key(), it.value());
    return {
        {QStringLiteral("tables"), QJsonObject{{QStringLiteral("count"), engines.size()},
                                               {QStringLiteral("engines"), engines}}},
        {QStringLiteral("views"), namesObject(objects.views)},
        {QStringLiteral("triggers"), namesObject(objects.triggers)},
        {QStringLiteral("routines"), namesObject(objects.routines)},
        {QStringLiteral("events"), namesObject(objects.events)},
        {QStringLiteral("sequences"), namesObject(objects.sequences)},
        {QStringLiteral("versioned_tables"),
         QJsonObject{{QStringLiteral("count"), history.size()},
                     {QStringLiteral("history_rows"), history},
                     {QStringLiteral("history_dumped"), historyDumped}}},
    };
}

// Without a binary-log file name only "enabled" is written; position and gtid appear only together
// with the file.
QJsonObject binaryLogJson(const BinaryLogPosition &log) {
    QJsonObject object{{QStringLiteral("enabled"), log.enabled}};
    if (!log.file.isEmpty()) {
        object.insert(QStringLiteral("file"), log.file);
        object.insert(QStringLiteral("position"), log.position);
        object.insert(QStringLiteral("gtid"), log.gtid);
    }
    return object;
}

} // namespace

// duration_seconds is the milliseconds between started and ended over 1000.0, so 90500 ms gives
// 90.5.
QByteArray Manifest::toJson() const {
    QJsonObject object{
        {QStringLiteral("format"), kFormat},
        {QStringLiteral("file"), file},
        {QStringLiteral("size"), size},
        {QStringLiteral("sha256"), sha256},
        {QStringLiteral("started"), started.toString(Qt::ISODateWithMs)},
        {QStringLiteral("ended"), ended.toString(Qt::ISODateWithMs)},
        {QStringLiteral("duration_seconds"), started.msecsTo(ended) / 1000.0},
        {QStringLiteral("tool"),
         QJsonObject{{QStringLiteral("name"), tool}, {QStringLiteral("version"), toolVersion}}},
        {QStringLiteral("server_version"), serverVersion},
        {QStringLiteral("database"), database},
        {QStringLiteral("tables"), QJsonArray::fromStringList(tables)},
        {QStringLiteral("compression"), compression},
        {QStringLiteral("verified"), verified},
        {QStringLiteral("drill_due"), drillDue},
    };
    if (objects)
        object.insert(QStringLiteral("objects"), objectsJson(*objects, historyDumped));
    if (!consistency.isEmpty())
        object.insert(
            QStringLiteral("consistency"),
            QJsonObject{{QStringLiteral("form"), consistency},
                        {QStringLiteral("locking_tables"), QJsonArray::fromStringList(lockedBy)}});
    if (binaryLog)
        object.insert(QStringLiteral("binary_log"), binaryLogJson(*binaryLog));
    if (!pitrVerified.isEmpty())
        object.insert(QStringLiteral("pitr_verified"), pitrVerified);
    // A written accounts file wins over a failure reason; with neither, the manifest has no
    // "accounts" key.
    if (!accountsFile.isEmpty())
        object.insert(QStringLiteral("accounts"),
                      QJsonObject{{QStringLiteral("file"), accountsFile},
                                  {QStringLiteral("size"), accountsSize},
                                  {QStringLiteral("sha256"), accountsSha256}});
    else if (!accountsFailure.isEmpty())
        object.insert(QStringLiteral("accounts"),
                      QJsonObject{{QStringLiteral("failure"), accountsFailure}});
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// A missing "result" compares as undefined, and a non-boolean one is not false either, so neither
// counts as a failed drill.
bool Manifest::drillFailed() const {
    return verified.value(QLatin1String("result")) == QJsonValue(false);
}

bool Manifest::drillPassed() const {
    return verified.value(QLatin1String("result")) == QJsonValue(true);
}

// Any "result" key, even a non-boolean one, ends the wait for a drill.
bool Manifest::awaitsDrill() const {
    return drillDue && !verified.contains(QLatin1String("result"));
}

bool Manifest::writeInto(const QString &folder, int fileMode, QString *error) const {
    return write(folder, fileMode, false, error);
}

bool Manifest::replaceIn(const QString &folder, int fileMode, QString *error) const {
    return write(folder, fileMode, true, error);
}

// The part file is opened NewOnly, so a part file left by another writer makes the open fail
// rather than being overwritten. The failed() lambda is used only after the open has succeeded,
// since it removes the file.
bool Manifest::write(const QString &folder, int fileMode, bool replace, QString *error) const {
    const QDir dir(folder);
    const QString name = BackupFiles::manifestNameOf(file);
    QFile out(dir.filePath(BackupFiles::partOf(name)));
    const QByteArray text = toJson();
    auto failed = [&](const QString &why) {
        *error = QStringLiteral("cannot write the manifest %1: %2").arg(out.fileName(), why);
        // By name: QFile::remove() of a file whose close failed leaves it there.
        out.close();
        QFile::remove(out.fileName());
        return false;
    };
    // Unbuffered: a full disk shows at the write, and nothing is left to flush at the close.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        *error = QStringLiteral("cannot write the manifest %1: %2")
                     .arg(out.fileName(), out.errorString());
        return false;
    }
    // Creation applies the umask, so the setting's exact mode is set afterwards, as the dump
    // writer does.
    if (::fchmod(out.handle(), mode_t(fileMode)) != 0)
        return failed(QString::fromLocal8Bit(std::strerror(errno)));
    if (out.write(text) != text.size() || !out.flush())
        return failed(out.errorString());
    // The data reaches the disk before the final name exists, so a power cut cannot leave an empty
    // manifest under that name.
    if (::fsync(out.handle()) != 0)
        return failed(QString::fromLocal8Bit(std::strerror(errno)));
    out.close();
    // rename(2) replaces the target atomically; QFile::rename refuses an existing one.
    const bool renamed = replace ? ::rename(QFile::encodeName(out.fileName()).constData(),
                                            QFile::encodeName(dir.filePath(name)).constData()) == 0
                                 : out.rename(dir.filePath(name));
    // On a failed rename, error holds errno for rename(2) and QFile's own message otherwise; the
    // part file is then removed.
    if (!renamed) {
        *error = QStringLiteral("cannot rename the manifest to %1: %2")
                     .arg(dir.filePath(name), replace ? QString::fromLocal8Bit(std::strerror(errno))
                                                      : out.errorString());
        out.remove();
        return false;
    }
    return true;
}

} // namespace sc
