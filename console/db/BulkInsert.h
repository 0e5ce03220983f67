#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <string_view>
#include <vector>

struct st_mysql_stmt;

namespace sc {

class Connection;

// The values of one column of a bulk insert, row by row: text in the connection's character
// set, bytes, or Null.
class BulkColumn {
public:
    explicit BulkColumn(bool bytes) : bytes_(bytes) {}

    void append(std::string_view value);
    void appendNull();

    bool bytes() const { return bytes_; }
    qsizetype size() const { return qsizetype(lengths_.size()); }
    // What row carries, Null counting as nothing.
    unsigned long length(qsizetype row) const { return lengths_[size_t(row)]; }

private:
    friend class BulkInsert;
    bool bytes_;
    QByteArray data_;
    std::vector<qsizetype> offsets_;
    std::vector<unsigned long> lengths_;
    std::vector<char> indicators_; // the client library's STMT_INDICATOR_NONE or _NULL
};

// An INSERT carried out for many rows by few executions, through the client library's array
// binding (MariaDB's bulk execution of a prepared statement): the server neither parses the
// values from text nor answers row by row, which makes it several times quicker than a statement
// that takes them from a JSON document. The statement's placeholders take the columns in order.
// Failures throw DatabaseError, with the server's error number.
class BulkInsert {
public:
    BulkInsert(Connection &connection, const QString &statement);

    // Inserts every row of columns, which hold as many each, in executions of at most half the
    // server's max_allowed_packet.
    void execute(const std::vector<BulkColumn> &columns);

private:
    void executeRows(const std::vector<BulkColumn> &columns, qsizetype first, qsizetype end);
    [[noreturn]] void fail() const;

    struct Close {
        void operator()(st_mysql_stmt *statement) const;
    };
    std::unique_ptr<st_mysql_stmt, Close> statement_;
    qsizetype mostPerExecution_ = 0;
};

} // namespace sc
