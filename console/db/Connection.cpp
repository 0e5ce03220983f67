#include "db/Connection.h"

#include "db/DatabaseError.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlQuery>

namespace sc {

namespace {

QString nextConnectionName() {
    static QAtomicInt counter;
    return QStringLiteral("sc-connection-%1").arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

Connection::Connection()
    : name_(nextConnectionName()), db_(QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name_)) {
    // Decimals arrive as their exact text, so that no cost passes through a binary double.
    db_.setNumericalPrecisionPolicy(QSql::HighPrecision);
}

Connection::~Connection() {
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
}

ObjectState Connection::State() const { return db_.isOpen() ? adStateOpen : adStateClosed; }

void Connection::Open(const Settings::Database &where) {
    if (db_.isOpen())
        throw DatabaseError(QStringLiteral("the connection is already open"));
    if (!db_.isValid())
        throw DatabaseError(QStringLiteral("the QMYSQL driver of Qt SQL is not installed"));
    if (where.socket.isEmpty()) {
        db_.setHostName(where.host);
        db_.setPort(where.port);
        db_.setConnectOptions();
    } else {
        // The client library takes the socket only for the host "localhost".
        db_.setHostName(QStringLiteral("localhost"));
        db_.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + where.socket);
    }
    db_.setDatabaseName(where.name);
    db_.setUserName(where.user);
    db_.setPassword(where.password);
    if (!db_.open())
        throw DatabaseError(db_.lastError().text());
}

void Connection::Execute(const QString &statement) {
    QSqlQuery query(openDatabase());
    query.setForwardOnly(true);
    if (!query.exec(statement))
        throw DatabaseError(query.lastError().text());
}

void Connection::Close() { db_.close(); }

QSqlDatabase &Connection::openDatabase() {
    if (!db_.isOpen())
        throw DatabaseError(QStringLiteral("the connection to the database is closed"));
    return db_;
}

} // namespace sc
