#pragma once

#include "backup/RestoreLoad.h"
#include "backup/binlog/ArchiveReplay.h"
#include "backup/folder/Manifest.h"
#include "backup/tool/ClientTarget.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

namespace sc {

struct Settings;
class ToolRun;

// The drill's proof of the binary-log archive, on the throwaway server that holds the new
// backup loaded (as its manifest's database): the previous good backup loaded beside it, the
// archive replayed onto that from its GTID state up to the new backup's, then CHECKSUM TABLE of
// each table of the new backup in both. Equal: yesterday's backup and the archive give today's
// database, so the archive is complete and replays. Unequal, a replay error, or an archive
// that does not lead from the one backup to the other fail the check; with no previous good
// backup, or an archive that starts after it, there is nothing to check. finished() follows
// once.
class ArchiveDrill : public QObject {
    Q_OBJECT
public:
    ArchiveDrill(const Settings &settings, QObject *parent = nullptr);

    // newer: the manifest of the backup loaded at server.
    void start(const ClientTarget &server, const Manifest &newer);
    void stop();

signals:
    // result: the manifest's "pitr_verified" (empty when there was nothing to check).
    void finished(const QJsonObject &result);

private:
    void replay();
    void compare();
    void end(bool ok, const QString &reason);
    void query(const QString &sql, std::function<void(const QByteArray &)> then);

    const Settings &settings_;
    ClientTarget server_;
    Manifest newer_;
    Manifest older_;
    QStringList files_;
    RestoreLoad load_;
    ArchiveReplay replay_;
    QPointer<ToolRun> tool_;
};

} // namespace sc
