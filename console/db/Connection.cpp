#include "db/Connection.h"

#include "db/DatabaseError.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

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
    // A frozen server would otherwise hold an operation for ever. An update tells the rows it
    // matched, not only those it changed: the undo counts the rows it restores so.
    QStringList options = {
        QStringLiteral("CLIENT_FOUND_ROWS"),
        QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1").arg(where.connectTimeout),
        QStringLiteral("MYSQL_OPT_READ_TIMEOUT=%1").arg(where.readTimeout),
        QStringLiteral("MYSQL_OPT_WRITE_TIMEOUT=%1").arg(where.readTimeout),
    };
    if (where.socket.isEmpty()) {
        db_.setHostName(where.host);
        db_.setPort(where.port);
    } else {
        // The client library takes the socket only for the host "localhost".
        db_.setHostName(QStringLiteral("localhost"));
        options.append(QStringLiteral("UNIX_SOCKET=") + where.socket);
    }
    db_.setConnectOptions(options.join(QLatin1Char(';')));
    db_.setDatabaseName(where.name);
    db_.setUserName(where.user);
    db_.setPassword(where.password);
    if (!db_.open())
        throw DatabaseError(db_.lastError());
}

void Connection::Execute(const QString &statement) {
    QSqlQuery query(openDatabase());
    query.setForwardOnly(true);
    if (!query.exec(statement))
        throw DatabaseError(query.lastError());
}

void Connection::Close() {
    tables_.reset();
    db_.close();
}

void Connection::BeginTrans() {
    if (!openDatabase().transaction())
        throw DatabaseError(db_.lastError());
}

void Connection::CommitTrans() {
    if (!openDatabase().commit())
        throw DatabaseError(db_.lastError());
}

void Connection::RollbackTrans() {
    if (!openDatabase().rollback())
        throw DatabaseError(db_.lastError());
}

const TableNames &Connection::tables() {
    if (!tables_)
        tables_.emplace(*this);
    return *tables_;
}

QString Connection::table(const QString &name) {
    QString resolved = tables().resolve(name);
    return QLatin1Char('`') + resolved.replace(QLatin1Char('`'), QStringLiteral("``")) +
           QLatin1Char('`');
}

QSqlDatabase &Connection::openDatabase() {
    if (!db_.isOpen())
        throw DatabaseError(QStringLiteral("the connection to the database is closed"));
    return db_;
}

} // namespace sc
