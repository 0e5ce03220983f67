/*
 * Manages a restore's temporary database account and gives the objects a load made their definers
 * back. Each step is one run of the client tool fed through standard input, and each next step
 * starts from the previous one's callback, so one run is under way at a time. create() learns the
 * host, writes a marker and creates the account, then emits ready(). restoreDefiners(),
 * readDefinitions() and remake() end in definersRestored(), where empty text means success. drop()
 * removes the account and its marker; removeAbandoned() drops accounts left by consoles that
 * ended.
 */
#include "backup/RestoreAccount.h"

#include "backup/tool/ToolMessages.h"
#include "core/Log.h"
#include "core/ProcessStart.h"
#include "core/Settings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <unistd.h>

namespace sc {

namespace {

// Marker files are found by this prefix in removeAbandoned().
const QString kMarkerPrefix = QStringLiteral("restore-account-");
// Every temporary account's name starts with this. removeAbandoned() leaves alone a marker whose
// first line lacks it.
const QString kNamePrefix = QStringLiteral("sc_restore_");

QByteArray sqlString(const QString &text) {
    // Backslashes are doubled before quotes are escaped, so the backslash added for a quote is not
    // doubled. Example: a\b'c becomes 'a\\b\'c'.
    return '\'' + text.toUtf8().replace('\\', "\\\\").replace('\'', "\\'") + '\'';
}

QByteArray account(const QString &name, const QString &host) {
    // The account as two quoted strings, the form CREATE USER and DROP USER take.
    return sqlString(name) + '@' + sqlString(host);
}

// A name in SQL as an identifier, whatever it holds.
QByteArray identifier(const QString &name) { return '`' + name.toUtf8().replace('`', "``") + '`'; }

QByteArray definer(const QString &user, const QString &host) {
    // The backquoted form that remakeStatements() compares with SHOW CREATE's DEFINER= text, and
    // writes in its place.
    return identifier(user) + '@' + identifier(host);
}

// The fields of a line of the client's --batch output, its escapes undone.
QList<QByteArray> batchFields(const QByteArray &line) {
    QList<QByteArray> fields;
    // Fields are split on real tabs before escapes are undone, because a tab inside a value
    // arrives as the two bytes backslash and t.
    for (const QByteArray &field : line.split('\t')) {
        QByteArray value;
        for (qsizetype i = 0; i < field.size(); ++i) {
            if (field[i] != '\\' || i + 1 == field.size()) {
                value += field[i];
                continue;
            }
            const char c = field[++i];
            value += c == 'n' ? '\n' : c == 't' ? '\t' : c == '0' ? '\0' : c;
        }
        fields.append(value);
    }
    return fields;
}

QString randomHex(int bytes) {
    QByteArray data(bytes, Qt::Uninitialized);
    // The generator fills bytes/4 whole 32-bit words, and each byte becomes two hex digits: 8
    // gives 16 digits, 16 gives 32.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(data.data()), bytes / 4);
    return QString::fromLatin1(data.toHex());
}

QString markerFolder(const Settings &settings) {
    // Markers sit in the journal file's folder, so createAccount() and removeAbandoned() look in
    // the same place.
    return QFileInfo(settings.journalFile).absolutePath();
}

// Statements for the client on its standard input: nothing of them on a command line.
ToolRun *clientRun(const Settings &settings, const QByteArray &statements, QObject *parent,
                   const QStringList &arguments = {}) {
    // With --batch and --skip-column-names each result row is one tab-separated, escaped line with
    // no header, which is what batchFields() and the line counts below rely on.
    auto *tool = new ToolRun(
        settings, settings.tools.client,
        QStringList{QStringLiteral("--batch"), QStringLiteral("--skip-column-names")} + arguments,
        parent);
    // The first call hands over all the statements; every later call gives an empty array.
    tool->setInputSource([statements, given = false](QString *) mutable {
        return std::exchange(given, true) ? QByteArray() : statements;
    });
    return tool;
}

// The client's "ERROR n (state) at line L: ..." line: its line.
int errorLine(const ToolRun::Outcome &outcome) {
    const QString error = firstToolError(outcome.errorOutput);
    const qsizetype at = error.indexOf(QLatin1String(" at line "));
    return at < 0 ? 0 : error.mid(at + 9).section(QLatin1Char(':'), 0, 0).toInt();
}

bool accessDenied(const ToolRun::Outcome &outcome) {
    // Decided by the word "denied" in the client's first error line only.
    return firstToolError(outcome.errorOutput).contains(QLatin1String("denied"));
}

} // namespace

RestoreAccount::RestoreAccount(const Settings &settings, QObject *parent)
    : QObject(parent), settings_(settings) {}

// Deletes a client run still under way when the object goes.
RestoreAccount::~RestoreAccount() { delete tool_; }

void RestoreAccount::run(const QByteArray &statements,
                         std::function<void(const ToolRun::Outcome &)> then,
                         const QStringList &arguments) {
    // tool_ holds the latest run. It is cleared before then() is called, so then() may start the
    // next run without this handler losing or deleting it.
    tool_ = clientRun(settings_, statements, this, arguments);
    connect(tool_, &ToolRun::ended, this,
            [this, then = std::move(then)](const ToolRun::Outcome &outcome) {
                tool_->deleteLater();
                tool_ = nullptr;
                then(outcome);
            });
    tool_->start();
}

void RestoreAccount::create(const QString &database) {
    database_ = database;
    // Cleared so that a failure before createAccount() leaves drop() no account to drop.
    name_.clear();
    // Where the server sees the tools come from: the account is made for that host only.
    run("SELECT SUBSTRING_INDEX(USER(), '@', -1);\n", [this](const ToolRun::Outcome &outcome) {
        // The part of USER() after its last '@'. Example: "name@localhost" gives "localhost".
        const QString host = QString::fromUtf8(outcome.output).trimmed();
        if (!outcome.succeeded() || host.isEmpty()) {
            emit failed(QStringLiteral("cannot ask the server for the console's account: %1")
                            .arg(outcome.reason()));
            return;
        }
        createAccount(host);
    });
}

void RestoreAccount::createAccount(const QString &host) {
    // The name is the prefix and 16 hex digits; the password is 32 hex digits.
    name_ = kNamePrefix + randomHex(8);
    host_ = host;
    password_ = randomHex(16);
    // The marker first: a console killed from here on leaves an account that the next start
    // drops.
    marker_ = QDir(markerFolder(settings_)).filePath(kMarkerPrefix + name_);
    QFile marker(marker_);
    // Three lines: the account name, its host, and this process's id with its start ticks.
    // removeAbandoned() reads exactly this layout.
    const QByteArray text = QStringLiteral("%1\n%2\n%3 %4\n")
                                .arg(name_, host_)
                                .arg(::getpid())
                                .arg(QString::fromLatin1(processStartTicks(::getpid())))
                                .toUtf8();
    // NewOnly refuses a marker that already exists. The file is readable and writable by its owner
    // only.
    if (!marker.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        marker.write(text) != text.size() || !marker.flush()) {
        emit failed(QStringLiteral("cannot write %1: %2").arg(marker_, marker.errorString()));
        // No account exists yet, so clearing the name makes a later drop() a no-op.
        name_.clear();
        return;
    }
    // The server keeps only the password's hash: the password itself is never sent.
    const QByteArray hash =
        '*' + QCryptographicHash::hash(
                  QCryptographicHash::hash(password_.toUtf8(), QCryptographicHash::Sha1),
                  QCryptographicHash::Sha1)
                  .toHex()
                  .toUpper();
    const QByteArray who = account(name_, host_);
    const QByteArray statements =
        "CREATE USER " + who + " IDENTIFIED BY PASSWORD '" + hash + "';\n" +
        // Every right on the one database, none beyond it (GRANT ALL at this level holds no
        // FILE, SUPER or SET USER).
        "GRANT ALL PRIVILEGES ON `" + database_.toUtf8() + "`.* TO " + who + ";\n";
    run(statements, [this](const ToolRun::Outcome &outcome) {
        if (outcome.succeeded()) {
            ClientTarget target = ClientTarget::of(settings_);
            target.user = name_;
            target.password = password_;
            emit ready(target);
            return;
        }
        QString reason = outcome.reason();
        if (outcome.started && outcome.error.isEmpty() && accessDenied(outcome))
            reason = errorLine(outcome) == 1
                         ? QStringLiteral("the console's account (database/user) lacks the "
                                          "CREATE USER privilege, needed for the restore's "
                                          "temporary account: %1")
                               .arg(reason)
                         : QStringLiteral("the console's account (database/user) cannot give "
                                          "all privileges on `%1`: it needs them WITH GRANT "
                                          "OPTION (on `%1`.* or *.*): %2")
                               .arg(database_, reason);
        // A CREATE USER that failed leaves nothing, one that succeeded goes again.
        connect(
            this, &RestoreAccount::dropped, this, [this, reason] { emit failed(reason); },
            Qt::SingleShotConnection);
        // The single-shot connection is made before drop(), so it catches the dropped() that ends
        // it. failed() carries the creation's reason; a problem with the drop itself is not passed
        // on.
        drop();
    });
}

void RestoreAccount::restoreDefiners(const QList<DumpScan::Definer> &objects) {
    QList<Remake> remakes;
    QHash<QString, DumpScan::Definer> triggers;
    // Triggers are keyed by name, so two entries with one name count once. Each other object gets
    // only its own remake.
    for (const DumpScan::Definer &object : objects) {
        if (object.kind == QLatin1String("TRIGGER"))
            triggers.insert(object.name, object);
        else
            remakes.append({object, true});
    }
    // Without triggers no listing is needed, since remaking a view, routine or event disturbs no
    // order.
    if (triggers.isEmpty()) {
        readDefinitions(remakes);
        return;
    }
    // CREATE OR REPLACE puts a trigger after the others of its table, event and time: all of
    // them are made again, in their order.
    run("SELECT trigger_name, event_object_table, event_manipulation, action_timing FROM "
        "information_schema.TRIGGERS WHERE trigger_schema = " +
            sqlString(database_) +
            " ORDER BY event_object_table, event_manipulation, action_timing, action_order;\n",
        [this, remakes, triggers](const ToolRun::Outcome &outcome) mutable {
            if (!outcome.succeeded()) {
                emit definersRestored(QStringLiteral("cannot list the triggers of \"%1\": %2")
                                          .arg(database_, outcome.reason()));
                return;
            }
            QList<QStringList> rows;
            for (const QByteArray &line : outcome.output.split('\n')) {
                if (line.isEmpty())
                    continue;
                QStringList row;
                for (const QByteArray &field : batchFields(line))
                    row.append(QString::fromUtf8(field));
                if (row.size() != 4) {
                    emit definersRestored(
                        QStringLiteral("the server's list of the triggers of \"%1\" is not as "
                                       "expected: \"%2\"")
                            .arg(database_, QString::fromUtf8(line.left(200))));
                    return;
                }
                rows.append(row);
            }
            // The key is table, event and timing, joined by tabs. Triggers sharing it fire in one
            // order.
            const auto group = [](const QStringList &row) {
                return row.mid(1).join(QLatin1Char('\t'));
            };
            QSet<QString> groups;
            for (const QStringList &row : std::as_const(rows))
                if (triggers.contains(row[0]))
                    groups.insert(group(row));
            // Rows come in action order, so a group is remade in its order. Example: BEFORE INSERT
            // triggers a then b on one table, with b in the list, give a, kept with its definer,
            // then b, given its backup definer.
            for (const QStringList &row : std::as_const(rows)) {
                if (!groups.contains(group(row)))
                    continue;
                const auto own = triggers.constFind(row[0]);
                remakes.append(own != triggers.cend()
                                   ? Remake{*own, true}
                                   : Remake{{QStringLiteral("TRIGGER"), row[0], {}, {}}, false});
                triggers.remove(row[0]);
            }
            // A listed trigger left over was not found on the server; only the first such one is
            // reported.
            if (!triggers.isEmpty()) {
                emit definersRestored(definerProblem(
                    {triggers.begin().value(), true},
                    QStringLiteral("the load made no such trigger, or the file dropped it")));
                return;
            }
            readDefinitions(remakes);
        });
}

void RestoreAccount::readDefinitions(const QList<Remake> &remakes) {
    QByteArray statements;
    // One SHOW CREATE per object, in remake order, so row i of the output belongs to remakes[i].
    for (const Remake &remake : remakes)
        statements += "SHOW CREATE " + remake.object.kind.toLatin1() + ' ' + identifier(database_) +
                      '.' + identifier(remake.object.name) + ";\n";
    run(statements,
        [this, remakes](const ToolRun::Outcome &outcome) {
            QList<QByteArray> rows = outcome.output.split('\n');
            // Empty output splits into one empty element, so this leaves no rows.
            rows.removeLast(); // after the last line break
            // Rows already read tell which object failed. Example: three objects and two rows put
            // the failure on the third.
            if (!outcome.succeeded()) {
                // One line for each object read.
                emit definersRestored(
                    rows.size() < remakes.size()
                        ? definerProblem(remakes[rows.size()],
                                         QStringLiteral("cannot read it back from the server: %1")
                                             .arg(outcome.reason()))
                        : outcome.reason());
                return;
            }
            if (rows.size() != remakes.size()) {
                emit definersRestored(
                    QStringLiteral("the server gave %1 definitions for %2 objects of \"%3\"")
                        .arg(rows.size())
                        .arg(remakes.size())
                        .arg(database_));
                return;
            }
            remake(remakes, rows);
        },
        {QStringLiteral("--default-character-set=utf8mb4")});
}

namespace {

// Where SHOW CREATE puts what is needed, by kind; -1: not there.
struct ShowCreateColumns {
    // count is the least number of fields a row must have. Example: an event's row gives the mode
    // in field 1, the zone in 2 and the statement in 3.
    int mode, zone, create, charset, collation, count;
};
const QHash<QString, ShowCreateColumns> kShowCreateColumns = {
    {QStringLiteral("VIEW"), {-1, -1, 1, 2, 3, 4}},
    {QStringLiteral("TRIGGER"), {1, -1, 2, 3, 4, 6}},
    {QStringLiteral("PROCEDURE"), {1, -1, 2, 3, 4, 6}},
    {QStringLiteral("FUNCTION"), {1, -1, 2, 3, 4, 6}},
    {QStringLiteral("EVENT"), {1, 2, 3, 4, 5, 7}},
};

bool fits(const char *form, const QByteArray &value) {
    // The patterns are anchored, so the whole value must match.
    return QRegularExpression(QLatin1String(form)).match(QString::fromUtf8(value)).hasMatch();
}

} // namespace

QList<QByteArray> RestoreAccount::remakeStatements(const Remake &remake, const QByteArray &row,
                                                   qsizetype index, QString *problem) const {
    const QList<QByteArray> f = batchFields(row);
    const ShowCreateColumns c = kShowCreateColumns.value(remake.object.kind);
    // A view is shown in a form that reads the same in any sql_mode.
    const QByteArray mode = c.mode < 0 ? QByteArray() : f.value(c.mode);
    const QByteArray zone = c.zone < 0 ? QByteArray("SYSTEM") : f.value(c.zone);
    QByteArray create = f.value(c.create);
    // The +1 points at the D of DEFINER=. A statement without it gives -1 + 1 = 0, which is
    // refused below.
    const qsizetype at = create.indexOf(" DEFINER=") + 1;
    // The server shows NULL to an account that may not see a routine's code.
    if (create == "NULL" && f.size() >= c.count) {
        *problem = definerProblem(
            remake, QStringLiteral("the console's account (database/user) may not read its "
                                   "definition: it needs the SELECT privilege on mysql.proc (or "
                                   "the SHOW CREATE ROUTINE privilege)"));
        return {};
    }
    // Each value spliced into the SET SESSION statement must match a plain form, so no quote from
    // the server's text reaches the script.
    if (f.size() < c.count || !fits("^[A-Z_,]*$", mode) || !fits("^[A-Za-z0-9_+:/-]+$", zone) ||
        !fits("^[A-Za-z0-9_]+$", f.value(c.charset)) ||
        !fits("^[A-Za-z0-9_]+$", f.value(c.collation)) || !create.startsWith("CREATE ") ||
        at == 0) {
        *problem = definerProblem(
            remake, QStringLiteral("the server's SHOW CREATE for it is not as expected: \"%1\"")
                        .arg(QString::fromUtf8(row.left(200))));
        return {};
    }
    if (remake.newDefiner) {
        // How the server writes the definer of what the load made.
        const QByteArray temporary = "DEFINER=" + definer(name_, host_) + ' ';
        // The object must be defined by this restore's own account before it is handed to the
        // backup's definer. The +8 skips "DEFINER=" to name the definer actually found.
        if (create.mid(at, temporary.size()) != temporary) {
            *problem = definerProblem(
                remake,
                QStringLiteral("its definer is not the restore's temporary account but %1")
                    .arg(QString::fromUtf8(create.mid(at + 8).split(' ').value(0).left(200))));
            return {};
        }
        create.replace(at, temporary.size(),
                       "DEFINER=" + definer(remake.object.user, remake.object.host) + ' ');
    }
    // Six is the length of "CREATE", so "CREATE VIEW" becomes "CREATE OR REPLACE VIEW".
    create.insert(6, " OR REPLACE");
    // Three statements: the session settings the object was defined under, its definition, and a
    // numbered SELECT.
    return {"SET SESSION sql_mode = '" + mode + "', time_zone = '" + zone +
                "', character_set_client = " + f.value(c.charset) +
                ", collation_connection = " + f.value(c.collation),
            create,
            // A line of output for each object made: how far the client got.
            "SELECT " + QByteArray::number(index)};
}

void RestoreAccount::remake(const QList<Remake> &remakes, const QList<QByteArray> &rows) {
    QList<QByteArray> statements;
    for (qsizetype i = 0; i < remakes.size(); ++i) {
        QString problem;
        const QList<QByteArray> made = remakeStatements(remakes[i], rows[i], i, &problem);
        if (!problem.isEmpty()) {
            emit definersRestored(problem);
            return;
        }
        statements += made;
    }
    // The delimiter grows until no statement holds it. Example: a routine body containing $$ makes
    // it $$$.
    QByteArray delimiter = "$$";
    while (std::any_of(statements.cbegin(), statements.cend(),
                       [&](const QByteArray &s) { return s.contains(delimiter); }))
        delimiter += '$';
    // The statements name their objects without the database.
    QByteArray script = "USE " + identifier(database_) + ";\nDELIMITER " + delimiter + '\n';
    for (const QByteArray &statement : std::as_const(statements))
        script += statement + delimiter + '\n';
    run(script,
        [this, remakes](const ToolRun::Outcome &outcome) {
            if (outcome.succeeded()) {
                emit definersRestored({});
                return;
            }
            // Each finished object printed one line, so the count of lines is the index of the
            // object that failed. Example: two lines put the failure on remakes[2].
            const qsizetype done = outcome.output.count('\n');
            QString why = outcome.reason();
            if (firstToolError(outcome.errorOutput).startsWith(QLatin1String("ERROR 1227 ")))
                why = QStringLiteral("the console's account (database/user) lacks the SET USER "
                                     "privilege (or SUPER), which giving an object another "
                                     "account as its definer needs: %1")
                          .arg(why);
            // A failure after the last object's line is reported without naming an object.
            emit definersRestored(done < remakes.size() ? definerProblem(remakes[done], why) : why);
        },
        {QStringLiteral("--default-character-set=utf8mb4"), QStringLiteral("--binary-mode")});
}

QString RestoreAccount::definerProblem(const Remake &remake, const QString &what) const {
    const QString object =
        QStringLiteral("the %1 `%2`").arg(remake.object.kind.toLower(), remake.object.name);
    // Objects remade only to keep their trigger order are described as made again, not as given a
    // definer.
    const QString head =
        remake.newDefiner
            ? QStringLiteral("cannot give %1 of \"%2\" its definer from the backup, %3")
                  .arg(object, database_,
                       QString::fromUtf8(definer(remake.object.user, remake.object.host)))
            : QStringLiteral("cannot make %1 of \"%2\" again (after the others of its table, "
                             "to keep their order)")
                  .arg(object, database_);
    return QStringLiteral("%1: %2. What was loaded stays in \"%3\"; its triggers, views, "
                          "routines and events not given their definer from the backup keep "
                          "the restore's temporary account, which is dropped, as theirs: give "
                          "them theirs by hand")
        .arg(head, what, database_);
}

void RestoreAccount::drop() {
    // With no account recorded, dropped() is emitted before drop() returns.
    if (name_.isEmpty()) {
        emit dropped({});
        return;
    }
    run("DROP USER IF EXISTS " + account(name_, host_) + ";\n",
        [this](const ToolRun::Outcome &outcome) {
            QString problem;
            // The marker is removed only after a successful drop; otherwise it stays, and the next
            // start's removeAbandoned() tries again.
            if (outcome.succeeded())
                QFile::remove(marker_);
            else
                problem = QStringLiteral("cannot drop the restore's temporary account %1@%2 "
                                         "(the next start tries again): %3")
                              .arg(name_, host_, outcome.reason());
            // The name is cleared even when the drop fails, so the marker is the only record left.
            name_.clear();
            emit dropped(problem);
        });
}

void RestoreAccount::removeAbandoned(const Settings &settings) {
    const QDir folder(markerFolder(settings));
    for (const QString &file : folder.entryList({kMarkerPrefix + QLatin1Char('*')}, QDir::Files)) {
        QFile marker(folder.filePath(file));
        if (!marker.open(QIODevice::ReadOnly))
            continue;
        // Only the first 4096 bytes are read: a marker holds three short lines.
        const QStringList lines = QString::fromUtf8(marker.read(4096)).split(QLatin1Char('\n'));
        marker.close();
        const QStringList process = lines.value(2).split(QLatin1Char(' '));
        // lines.value(2) gives empty text when a line is missing, so process then has one part and
        // the marker is refused.
        if (lines.size() < 3 || !lines[0].startsWith(kNamePrefix) || process.size() != 2) {
            Log::write(QStringLiteral("warning: %1 is not a marker of a restore's account; "
                                      "left alone")
                           .arg(marker.fileName()));
            continue;
        }
        // Matching start ticks tell the process apart from a later one that reused its id.
        if (processStartTicks(process[0].toLongLong()) == process[1].toLatin1())
            continue; // its restore still runs
        // Runs at start-up, so the drop waits in a nested event loop, one marker at a time.
        QEventLoop loop;
        ToolRun::Outcome ended;
        ToolRun *tool = clientRun(
            settings, "DROP USER IF EXISTS " + account(lines[0], lines[1]) + ";\n", nullptr);
        QObject::connect(tool, &ToolRun::ended, &loop, [&](const ToolRun::Outcome &outcome) {
            ended = outcome;
            loop.quit();
        });
        tool->start();
        // The loop is entered only while no outcome has arrived. A tool that could not start may
        // already have ended inside start(), and the loop would then wait forever.
        if (!ended.started && ended.error.isEmpty())
            loop.exec();
        delete tool;
        // The marker goes only with a successful drop, so a failed drop is retried at the next
        // start.
        if (ended.succeeded() && marker.remove())
            Log::write(QStringLiteral("dropped %1@%2, the temporary account of a restore whose "
                                      "console has ended")
                           .arg(lines[0], lines[1]));
        else
            Log::write(QStringLiteral("warning: cannot drop %1@%2, the temporary account of a "
                                      "restore whose console has ended: %3")
                           .arg(lines[0], lines[1], ended.reason()));
    }
}

} // namespace sc
