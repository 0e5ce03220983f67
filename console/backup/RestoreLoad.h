#pragma once

#include "backup/DumpScan.h"
#include "backup/folder/Decompressor.h"
#include "backup/tool/ClientTarget.h"
#include "backup/tool/ToolRun.h"

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <memory>

namespace sc {

// Loads a backup file (plain, .gz or .zst by its name) into a database of a server with the
// client tool: the database is created when missing, and the dump is streamed into the tool's
// standard input, decompressed on the way, a piece at a time as the tool takes it (no
// uncompressed copy, bounded memory). The tool stops at the first failing statement. A
// compressed stream cut short, or a dump that does not end with its completion line, fails the
// load even when every statement before succeeded. Before the tool starts, the whole file is
// read once (a piece per turn of the event loop) to refuse a dump that would change another
// database than the one it is loaded into (DumpScan: a USE, a database created or dropped, a
// table named with its database); the pieces given to the tool are checked again. The tool
// reads no local file for the server (--local-infile=0). With setRewriteDefiners(), the
// DEFINER clauses of the dump's triggers, views, routines and events are changed to
// CURRENT_USER on the way to the tool, and definers() tells what they were (DumpScan). Never
// blocks the event loop.
class RestoreLoad : public QObject {
    Q_OBJECT
public:
    explicit RestoreLoad(QObject *parent = nullptr);
    ~RestoreLoad() override;

    // Why name cannot be a database to load into; empty when it can. Only letters, digits, '_'
    // and '$', 1 to 64 of them: a name that goes into SQL and onto no command line unchecked.
    static QString databaseNameProblem(const QString &name);

    // Starts a load with the client program (the account and the password through a private
    // option file); finished() follows once, possibly before start() returns. One load at a
    // time: start the next after finished().
    void start(const ClientTarget &target, const QString &clientProgram, const QString &database,
               const QString &file);
    // The same for the accounts file a backup keeps: into no database (the statements name the
    // databases of their grants), without the definers' rewrite, refused unless every
    // statement is one on accounts, roles or grants (DumpScan::forAccounts), and past a
    // failing statement (a grant on an object that is not there): the load fails at its end,
    // with the tool's first error line, after every other statement ran.
    void startAccounts(const ClientTarget &target, const QString &clientProgram,
                       const QString &file);
    // Kills the tool; finished(false, ...) follows.
    void stop();

    // For the loads that follow: whether the tool gets each definer clause as CURRENT_USER,
    // for an account that may not create objects for others (off at first).
    void setRewriteDefiners(bool on) { rewriteDefiners_ = on; }
    // After a load with the rewrite: the objects whose definer the dump gave, and that.
    const QList<DumpScan::Definer> &definers() const { return scan_.definers(); }

signals:
    // Bytes of the file read so far, of total; at most once a second.
    void progress(qint64 read, qint64 total);
    // reason: the first error line of the tool (its line that of the file, quoted values cut
    // out: ToolMessages), or what else failed; empty after a success.
    void finished(bool ok, const QString &reason);

private:
    // Opens file and starts its scan, with prefix before it for the tool.
    void begin(const ClientTarget &target, const QString &clientProgram, const QString &file,
               const QByteArray &prefix);
    bool rewriting() const { return rewriteDefiners_ && !accounts_; }
    QByteArray nextPiece(QString *error);
    // Reads the file from its start again.
    void rewind();
    void scanStep();
    void startTool();
    void end(const ToolRun::Outcome &outcome);
    void fail(const QString &reason);

    QPointer<ToolRun> tool_;
    ClientTarget target_;
    QString clientProgram_;
    QTimer scanTimer_;
    bool scanning_ = false;
    bool rewriteDefiners_ = false;
    bool accounts_ = false; // the load under way is that of an accounts file
    int prefixLines_ = 0;
    DumpScan scan_;
    QFile file_;
    std::unique_ptr<Decompressor> decompressor_;
    QByteArray prefix_;  // what comes before the dump: the database's creation and choice
    QByteArray pending_; // read from the file, not yet decompressed
    QByteArray tail_;    // the end of the dump so far
    qint64 read_ = 0;
    qint64 total_ = 0;
    QElapsedTimer sinceProgress_;
};

} // namespace sc
