#pragma once

#include "backup/DumpScan.h"
#include "backup/tool/ClientTarget.h"
#include "backup/tool/ToolRun.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

namespace sc {

struct Settings;

// The account a restore loads through: made for one load, allowed everything on the one
// database it loads into and nothing else (no FILE, no other database, no definer of another
// account), so that whatever the file holds changes no other database. Made and dropped with
// the console's account through the client tool; its random password goes to the load only
// through the tool's private option file. A marker file beside the journal names it while it
// exists, so that removeAbandoned() drops one that a console killed during a restore left.
// After the load, restoreDefiners() gives the objects the load made for the accounts the dump
// named their definers again, with the console's account.
class RestoreAccount : public QObject {
    Q_OBJECT
public:
    RestoreAccount(const Settings &settings, QObject *parent = nullptr);
    ~RestoreAccount() override;

    // ready() or failed() follows once, possibly before create() returns. A failure names the
    // privilege the console's account lacks when that is why.
    void create(const QString &database);
    // Gives each object of the database the account was made for its definer from the dump:
    // CREATE OR REPLACE with the statement the server shows for it (SHOW CREATE), run with
    // its own sql_mode, character set and collation (and time zone: events), the definer
    // alone changed. The triggers of a table, event and time that hold one of them are all
    // made again in their order. definersRestored() follows once.
    void restoreDefiners(const QList<DumpScan::Definer> &objects);
    // Drops the account made last; dropped() follows once, with what went wrong (empty when
    // it went, or when there was none).
    void drop();

    // Drops the accounts, and removes the markers, of restores whose console has ended; one
    // log line each. Waits for the tool.
    static void removeAbandoned(const Settings &settings);

signals:
    // Where and as whom the load connects.
    void ready(const sc::ClientTarget &account);
    void failed(const QString &reason);
    // What went wrong, naming the object; empty when every object has its definer.
    void definersRestored(const QString &problem);
    void dropped(const QString &problem);

private:
    void createAccount(const QString &host);
    // An object to make again: with the definer from the dump, or (a trigger made again for
    // its order) with the one it has.
    struct Remake {
        DumpScan::Definer object;
        bool newDefiner = false;
    };
    void readDefinitions(const QList<Remake> &remakes);
    void remake(const QList<Remake> &remakes, const QList<QByteArray> &rows);
    // What makes remake again with its definer from the backup, from the row of its SHOW
    // CREATE (index: the line of output it gives); nothing, with why in problem, when that row
    // is not as expected.
    QList<QByteArray> remakeStatements(const Remake &remake, const QByteArray &row, qsizetype index,
                                       QString *problem) const;
    QString definerProblem(const Remake &remake, const QString &what) const;
    // Runs statements, one a line, with the console's account.
    void run(const QByteArray &statements, std::function<void(const ToolRun::Outcome &)> then,
             const QStringList &arguments = {});

    const Settings &settings_;
    QString database_;
    QString name_;
    QString host_;
    QString password_;
    QString marker_;
    QPointer<ToolRun> tool_;
};

} // namespace sc
