#pragma once

#include "backup/binlog/Gtid.h"
#include "backup/tool/ClientTarget.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace sc {

struct Settings;
class ToolRun;

// Archived transactions replayed into a database: one run of mariadb-binlog over all the files
// (temporary tables span files) from after the state from up to and including stop, only
// those of the database the archive was made of (database/name), renamed to the target
// database, piped into the client at target, the session's binary logging off (a replay must
// not enter the archive again). finished() follows once.
class ArchiveReplay : public QObject {
    Q_OBJECT
public:
    struct Request {
        ClientTarget target;
        QString database;  // where the transactions go
        QStringList files; // paths, in order
        GtidState from;
        GtidState stop;
    };

    explicit ArchiveReplay(const Settings &settings, QObject *parent = nullptr);
    ~ArchiveReplay() override;

    void start(const Request &request);
    void stop(const QString &reason);

signals:
    // Why not, naming the tool that failed; empty after a success.
    void finished(const QString &failure);

private:
    const Settings &settings_;
    QPointer<ToolRun> reader_;
    QPointer<ToolRun> client_;
    int running_ = 0;
    QString failure_;
};

} // namespace sc
