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
#include <unistd.h>

namespace sc {

namespace {

const QString kMarkerPrefix = QStringLiteral("restore-account-");
const QString kNamePrefix = QStringLiteral("sc_restore_");

QByteArray sqlString(const QString &text) {
    return '\'' + text.toUtf8().replace('\\', "\\\\").replace('\'', "\\'") + '\'';
}

QByteArray account(const QString &name, const QString &host) {
    return sqlString(name) + '@' + sqlString(host);
}

QString randomHex(int bytes) {
    QByteArray data(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(data.data()), bytes / 4);
    return QString::fromLatin1(data.toHex());
}

QString markerFolder(const Settings &settings) {
    return QFileInfo(settings.journalFile).absolutePath();
}

// Statements for the client on its standard input: nothing of them on a command line.
ToolRun *clientRun(const Settings &settings, const QByteArray &statements, QObject *parent) {
    auto *tool =
        new ToolRun(settings, settings.tools.client,
                    {QStringLiteral("--batch"), QStringLiteral("--skip-column-names")}, parent);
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
    return firstToolError(outcome.errorOutput).contains(QLatin1String("denied"));
}

} // namespace

RestoreAccount::RestoreAccount(const Settings &settings, QObject *parent)
    : QObject(parent), settings_(settings) {}

RestoreAccount::~RestoreAccount() { delete tool_; }

void RestoreAccount::run(const QByteArray &statements,
                         std::function<void(const ToolRun::Outcome &)> then) {
    tool_ = clientRun(settings_, statements, this);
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
    name_.clear();
    // Where the server sees the tools come from: the account is made for that host only.
    run("SELECT SUBSTRING_INDEX(USER(), '@', -1);\n", [this](const ToolRun::Outcome &outcome) {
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
    name_ = kNamePrefix + randomHex(8);
    host_ = host;
    password_ = randomHex(16);
    // The marker first: a console killed from here on leaves an account that the next start
    // drops.
    marker_ = QDir(markerFolder(settings_)).filePath(kMarkerPrefix + name_);
    QFile marker(marker_);
    const QByteArray text = QStringLiteral("%1\n%2\n%3 %4\n")
                                .arg(name_, host_)
                                .arg(::getpid())
                                .arg(QString::fromLatin1(processStartTicks(::getpid())))
                                .toUtf8();
    if (!marker.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        marker.write(text) != text.size() || !marker.flush()) {
        emit failed(QStringLiteral("cannot write %1: %2").arg(marker_, marker.errorString()));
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
        drop();
    });
}

void RestoreAccount::drop() {
    if (name_.isEmpty()) {
        emit dropped({});
        return;
    }
    run("DROP USER IF EXISTS " + account(name_, host_) + ";\n",
        [this](const ToolRun::Outcome &outcome) {
            QString problem;
            if (outcome.succeeded())
                QFile::remove(marker_);
            else
                problem = QStringLiteral("cannot drop the restore's temporary account %1@%2 "
                                         "(the next start tries again): %3")
                              .arg(name_, host_, outcome.reason());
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
        const QStringList lines = QString::fromUtf8(marker.read(4096)).split(QLatin1Char('\n'));
        marker.close();
        const QStringList process = lines.value(2).split(QLatin1Char(' '));
        if (lines.size() < 3 || !lines[0].startsWith(kNamePrefix) || process.size() != 2) {
            Log::write(QStringLiteral("warning: %1 is not a marker of a restore's account; "
                                      "left alone")
                           .arg(marker.fileName()));
            continue;
        }
        if (processStartTicks(process[0].toLongLong()) == process[1].toLatin1())
            continue; // its restore still runs
        QEventLoop loop;
        ToolRun::Outcome ended;
        ToolRun *tool = clientRun(
            settings, "DROP USER IF EXISTS " + account(lines[0], lines[1]) + ";\n", nullptr);
        QObject::connect(tool, &ToolRun::ended, &loop, [&](const ToolRun::Outcome &outcome) {
            ended = outcome;
            loop.quit();
        });
        tool->start();
        if (!ended.started && ended.error.isEmpty())
            loop.exec();
        delete tool;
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
