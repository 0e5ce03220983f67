#pragma once

#include <QSqlError>
#include <QString>
#include <exception>

namespace sc {

// What stops a database operation: a failing statement, a lost or closed connection, or a
// value that cannot be formed (a Null where text is needed, a cost that is not a number).
// An operation that walks rows records the row it stopped at.
class DatabaseError : public std::exception {
public:
    explicit DatabaseError(QString text) : text_(std::move(text)), utf8_(text_.toUtf8()) {}
    // A failure that the client library or the server reported.
    explicit DatabaseError(const QSqlError &error)
        : DatabaseError(error.text(), error.nativeErrorCode().toInt()) {}
    DatabaseError(QString text, int code) : DatabaseError(std::move(text)) { code_ = code; }

    const QString &text() const { return text_; }
    // The number of the failure the server or the client library reported; 0 for the others.
    int code() const { return code_; }
    // The client library's own failures (codes 2000 to 2999): the connection to the server is
    // lost or unusable, so no further statement on it can succeed.
    bool isClientError() const { return code_ / 1000 == 2; }
    const char *what() const noexcept override { return utf8_.constData(); }

    // The row (1-based) of total at which the operation stopped; 0 when not within rows.
    int row() const { return row_; }
    int total() const { return total_; }
    void setRow(int row, int total) {
        row_ = row;
        total_ = total;
    }
    // The rows of total that stay written; -1 when the operation does not count them.
    int written() const { return written_; }
    void setWritten(int written) { written_ = written; }
    // Rows whose commit the server may have carried out without confirming it (the connection
    // was lost during the commit): they are either all in the tables or none is.
    int inDoubt() const { return inDoubt_; }
    void setInDoubt(int rows) { inDoubt_ = rows; }

private:
    QString text_;
    QByteArray utf8_;
    int row_ = 0;
    int total_ = 0;
    int written_ = -1;
    int inDoubt_ = 0;
    int code_ = 0;
};

} // namespace sc
