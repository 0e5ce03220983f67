/*
 * Checks the Connection, Recordset and Command layer against a test database. A recordset fetches
 * every row when it opens and finds fields regardless of letter case. It throws DatabaseError for
 * an unselected field, a read past the last row, or any use after Close. Values given to a Command
 * are bound as data, and a connection that is closed or failed to open refuses all work.
 */
#include "console/db/DatabaseTest.h"
#include "db/Command.h"
#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/Recordset.h"

namespace sc {
namespace {

using namespace test;

using DatabaseLayer = DatabaseTest;

TEST_F(DatabaseLayer, RecordsetHoldsTheWholeResultAndFindsFieldsWithoutRegardToCase) {
    db->exec("INSERT INTO employeerecords (employeeid, firstname, lastname) VALUES "
             "('D1', 'Amina', 'Mwakyusa'), ('D2', 'Joseph', NULL), ('D3', 'Grace', 'Massawe')");
    Connection cn;
    cn.Open(db->settings().database);
    EXPECT_EQ(cn.State(), adStateOpen);
    Recordset rs;
    rs.Open("SELECT employeeid, firstname, lastname FROM employeerecords ORDER BY recordid", cn);
    // The rows were fetched when the recordset opened: later changes do not reach them.
    db->exec("DELETE FROM employeerecords");

    ASSERT_EQ(rs.RecordCount(), 3);
    // "department" is not in the select list, so asking for it throws instead of giving Null.
    EXPECT_THROW(rs.Fields("department"), DatabaseError);
    Rows seen;
    for (int i = 0; i < 3; ++i) {
        // A Null column comes back as a null QVariant, told apart from empty text, hence the
        // <NULL> marker.
        const QVariant last = rs.Fields("LastName").Value;
        seen.push_back({rs.Fields("EMPLOYEEID").Value.toString().toStdString(),
                        rs.Fields("firstname").Value.toString().toStdString(),
                        last.isNull() ? "<NULL>" : last.toString().toStdString()});
        rs.MoveNext();
    }
    EXPECT_EQ(seen, (Rows{{"D1", "Amina", "Mwakyusa"},
                          {"D2", "Joseph", "<NULL>"},
                          {"D3", "Grace", "Massawe"}}));
    // The three MoveNext calls have passed the last row, so no current row is left to read.
    EXPECT_THROW(rs.Fields("employeeid"), DatabaseError);
    rs.Close();
    EXPECT_EQ(rs.State(), adStateClosed);
    EXPECT_THROW(rs.RecordCount(), DatabaseError);
    cn.Close();
    EXPECT_EQ(cn.State(), adStateClosed);
}

TEST_F(DatabaseLayer, CommandValuesAreDataNotSql) {
    Connection cn;
    cn.Open(db->settings().database);
    Command insert(cn, "INSERT INTO employeerecords (employeeid, firstname, lastname) "
                       "VALUES (?, ?, ?)");
    // The quote and the trailing backslash would break SQL built by pasting text together; stored
    // unchanged, they show the values travel as parameters.
    insert.Execute({"D1", "Neema", "O'Brien"});
    insert.Execute({"D2", "Ana", "Ruiz\\"});
    Command lookUp(cn, "select lastname from employeerecords where employeeid=?");
    Recordset rs;
    // The last id is text that, pasted into the where clause, would make it true for every row;
    // bound as a value it matches no id, so the count is 0.
    for (const auto &[id, expected] :
         std::vector<std::pair<QString, int>>{{"D1", 1}, {"D2", 1}, {"x' OR '1'='1", 0}}) {
        // One prepared Command is reopened with each id, and the recordset is closed between uses.
        rs.Open(lookUp, {id});
        EXPECT_EQ(rs.RecordCount(), expected) << id.toStdString();
        rs.Close();
    }
    EXPECT_EQ(db->rows("SELECT lastname FROM employeerecords ORDER BY recordid"),
              (Rows{{"O'Brien"}, {"Ruiz\\"}}));
}

TEST_F(DatabaseLayer, ClosedConnectionRefusesWork) {
    Connection cn;
    Recordset rs;
    EXPECT_THROW(cn.Execute("DELETE FROM products"), DatabaseError);
    EXPECT_THROW(rs.Open("SELECT * FROM products", cn), DatabaseError);
    Settings::Database wrong = db->settings().database;
    wrong.password += "-wrong";
    // A wrong password throws and leaves the connection closed, so a failed Open never looks
    // usable.
    EXPECT_THROW(cn.Open(wrong), DatabaseError);
    EXPECT_EQ(cn.State(), adStateClosed);
}

} // namespace
} // namespace sc
