/*
 * Builds a scratch database for tests on the server that a settings file names, using Qt's QMYSQL
 * driver through a named connection. The constructor loads the settings, renames the database to
 * prefix_pid, connects, recreates that database and runs each statement of db/schema.sql in it.
 * exec and rows later run statements through the same connection, and the destructor drops the
 * database and removes the connection. Failures become std::runtime_error carrying the first 80
 * characters of the statement and the server's error text.
 */
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <stdexcept>

namespace sc::test {

namespace {

[[noreturn]] void fail(const QString &what, const QSqlError &error) {
    throw std::runtime_error((what + QStringLiteral(": ") + error.text()).toStdString());
}

// Whole-line comments starting with -- are removed first; the text is then cut wherever a
// semicolon is followed by whitespace and a newline. "CREATE TABLE a (x INT);\nCREATE TABLE b (y
// INT);" thus gives two statements without their semicolons.
QStringList schemaStatements() {
    QFile file(QStringLiteral(SC_SOURCE_DIR "/db/schema.sql"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error("cannot read db/schema.sql");
    QString text = QString::fromUtf8(file.readAll());
    text.remove(
        QRegularExpression(QStringLiteral("^--[^\n]*$"), QRegularExpression::MultilineOption));
    QStringList statements;
    for (const QString &statement :
         text.split(QRegularExpression(QStringLiteral(";\\s*\n")), Qt::SkipEmptyParts))
        if (!statement.trimmed().isEmpty())
            statements.append(statement.trimmed());
    return statements;
}

} // namespace

TestDatabase::TestDatabase(const QString &configPath, const QString &prefix)
    : connectionName_(prefix + QStringLiteral("-fixture")) {
    QString error;
    settings_ = Settings::load(configPath, &error);
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());
    // The pid suffix gives concurrent test processes separate databases. The name is pasted
    // unquoted into SQL, so the prefix has to form a valid identifier.
    settings_.database.name =
        QStringLiteral("%1_%2").arg(prefix).arg(QCoreApplication::applicationPid());

    const Settings::Database &server = settings_.database;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), connectionName_);
    db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    // With a socket set, the host becomes localhost and the socket path goes in through the
    // connect options; otherwise the configured host and port are used.
    db.setHostName(server.socket.isEmpty() ? server.host : QStringLiteral("localhost"));
    db.setPort(server.port);
    if (!server.socket.isEmpty())
        db.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + server.socket);
    db.setUserName(server.user);
    db.setPassword(server.password);
    if (!db.open())
        fail(QStringLiteral("cannot connect to the test server"), db.lastError());
    // Dropping first clears a database left behind by an earlier run that had the same pid.
    exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(server.name));
    exec(QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4").arg(server.name));
    exec(QStringLiteral("USE %1").arg(server.name));
    for (const QString &statement : schemaStatements())
        exec(statement);
}

TestDatabase::~TestDatabase() {
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName_);
        QSqlQuery(db).exec(
            QStringLiteral("DROP DATABASE IF EXISTS %1").arg(settings_.database.name));
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName_);
}

void TestDatabase::exec(const QString &statement) const {
    QSqlQuery query(QSqlDatabase::database(connectionName_));
    if (!query.exec(statement))
        fail(statement.left(80), query.lastError());
}

Rows TestDatabase::rows(const QString &text) const {
    QSqlQuery query(QSqlDatabase::database(connectionName_));
    // Forward-only lets the driver hand rows over one by one, without caching them for scrolling
    // back.
    query.setForwardOnly(true);
    if (!query.exec(text))
        fail(text.left(80), query.lastError());
    Rows rows;
    while (query.next()) {
        std::vector<std::string> row;
        for (int i = 0; i < query.record().count(); ++i)
            row.push_back(query.isNull(i) ? std::string("<NULL>")
                                          : query.value(i).toString().toStdString());
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace sc::test
