/*
 * Inserts many rows with one prepared statement through the MariaDB client library's array
 * binding, reaching the library's own connection under the Qt one. BulkColumn gathers a column's
 * values into one byte buffer with per-row offsets, lengths and null indicators. BulkInsert
 * prepares the statement once; execute then splits the rows into executions sized against half the
 * server's max_allowed_packet, and executeRows binds each column's arrays in place for that slice.
 * Any client or server failure throws DatabaseError.
 */
#include "db/BulkInsert.h"

#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/Recordset.h"

#include <QSqlDriver>
#include <QVariant>
#include <mysql.h>

namespace sc {

namespace {

// The client library's connection under Qt's: Qt's driver has no array binding. Qt names the
// handle's type as the client library's header spells it.
MYSQL *clientConnection(Connection &connection) {
    // openDatabase throws when the connection is closed, so a bulk insert needs an open
    // connection.
    const QVariant handle = connection.openDatabase().driver()->handle();
    const bool isMysql =
        qstrcmp(handle.typeName(), "MYSQL*") == 0 || qstrcmp(handle.typeName(), "st_mysql*") == 0;
    // Under either type name the variant holds a MYSQL pointer, so its data is read as a pointer
    // to that pointer; any other driver gives null and the throw below.
    MYSQL *const *mysql = isMysql ? static_cast<MYSQL *const *>(handle.constData()) : nullptr;
    if (!mysql || !*mysql)
        throw DatabaseError(QStringLiteral("the connection gives no MariaDB client handle"));
    return *mysql;
}

} // namespace

void BulkColumn::append(std::string_view value) {
    // The offset is taken before the append, so it marks where this value's bytes start in data_.
    offsets_.push_back(data_.size());
    lengths_.push_back((unsigned long)value.size());
    indicators_.push_back(STMT_INDICATOR_NONE);
    data_.append(value.data(), qsizetype(value.size()));
}

void BulkColumn::appendNull() {
    // A Null still gets an offset, a length and an indicator, so the three vectors keep one entry
    // per row.
    offsets_.push_back(data_.size());
    lengths_.push_back(0);
    indicators_.push_back(STMT_INDICATOR_NULL);
}

void BulkInsert::Close::operator()(st_mysql_stmt *statement) const { mysql_stmt_close(statement); }

BulkInsert::BulkInsert(Connection &connection, const QString &statement) {
    Recordset packet;
    packet.Open(QStringLiteral("SELECT @@max_allowed_packet"), connection);
    // A max_allowed_packet of 16777216 gives a budget of 8388608 bytes per execution.
    mostPerExecution_ = qsizetype(packet.Fields(0).Value.toLongLong() / 2);
    statement_.reset(mysql_stmt_init(clientConnection(connection)));
    if (!statement_)
        throw DatabaseError(QStringLiteral("the client library cannot make a statement"));
    const QByteArray text = statement.toUtf8();
    if (mysql_stmt_prepare(statement_.get(), text.constData(), (unsigned long)text.size()) != 0)
        fail();
}

void BulkInsert::execute(const std::vector<BulkColumn> &columns) {
    const qsizetype rows = columns.empty() ? 0 : columns.front().size();
    for (qsizetype first = 0, end = 0; first < rows; first = end) {
        qsizetype bytes = 0;
        // The do-while takes at least one row per execution and stops at the first row that brings
        // the count to the budget, so an execution can pass the budget by one row: with a budget
        // of 1000 and two columns of 100 bytes, each row counts 216, and the fifth row reaches
        // 1080, so rows 0 to 4 go together.
        do {
            for (const BulkColumn &column : columns)
                bytes += qsizetype(column.length(end)) + 8; // a length and an indicator
            ++end;
        } while (end < rows && bytes < mostPerExecution_);
        executeRows(columns, first, end);
    }
}

void BulkInsert::executeRows(const std::vector<BulkColumn> &columns, qsizetype first,
                             qsizetype end) {
    // One pointer per row into the column's data_; the bind's buffer is this array, so it must
    // live until the execute below.
    std::vector<std::vector<const char *>> values(columns.size());
    std::vector<MYSQL_BIND> binds(columns.size());
    for (size_t c = 0; c < columns.size(); ++c) {
        const BulkColumn &column = columns[c];
        for (qsizetype row = first; row < end; ++row)
            values[c].push_back(column.data_.constData() + column.offsets_[size_t(row)]);
        binds[c] = MYSQL_BIND{};
        binds[c].buffer_type = column.bytes() ? MYSQL_TYPE_BLOB : MYSQL_TYPE_STRING;
        binds[c].buffer = values[c].data();
        // Lengths and indicators are bound in place from the slice's first row rather than copied;
        // the client library's bind fields are non-const.
        binds[c].length = const_cast<unsigned long *>(column.lengths_.data() + first);
        binds[c].u.indicator = const_cast<char *>(column.indicators_.data() + first);
    }
    // The array size tells the library how many rows each bound array holds.
    unsigned int size = (unsigned int)(end - first);
    if (mysql_stmt_attr_set(statement_.get(), STMT_ATTR_ARRAY_SIZE, &size) != 0 ||
        mysql_stmt_bind_param(statement_.get(), binds.data()) != 0 ||
        mysql_stmt_execute(statement_.get()) != 0)
        fail();
}

// mysql_stmt_error and mysql_stmt_errno give the statement's last failure, whether it came from
// the client library or from the server.
void BulkInsert::fail() const {
    throw DatabaseError(QString::fromUtf8(mysql_stmt_error(statement_.get())),
                        int(mysql_stmt_errno(statement_.get())));
}

} // namespace sc
