#pragma once

#include <QSqlQuery>
#include <QString>
#include <QVariantList>

namespace sc {

class Connection;

// A statement prepared once on the server and carried out many times, each time with its own
// values bound to the placeholders (?) of its text. A value is data, never SQL: a quote in it
// is just a character. Failures throw DatabaseError.
class Command {
public:
    Command(Connection &connection, const QString &text);

    // Carries out the statement with values bound in placeholder order.
    void Execute(const QVariantList &values);

    // The query after Execute, for a recordset to fetch its rows.
    QSqlQuery &result() { return query_; }

private:
    QSqlQuery query_;
};

} // namespace sc
