#include "db/BulkInsert.h"
#include "console/db/DatabaseTest.h"
#include "db/Connection.h"

#include <QCryptographicHash>

namespace sc {
namespace {

using namespace test;

std::string_view view(const QByteArray &bytes) { return {bytes.constData(), size_t(bytes.size())}; }

// Rows bound column by column arrive as they were, over the several executions that more than
// the server's max_allowed_packet of them takes: text in UTF-8, bytes unchanged (into a latin1
// column too, where the same bytes as text would not be UTF-8), and Null.
TEST_F(DatabaseTest, ABulkInsertPutsEveryRowAsItWasBound) {
    db->exec("CREATE TABLE bulk (n INT PRIMARY KEY, t MEDIUMTEXT NULL, b BLOB NULL, "
             "l VARCHAR(4) CHARACTER SET latin1 NULL)");
    const qlonglong packet = std::stoll(db->rows("SELECT @@max_allowed_packet").at(0).at(0));
    const QByteArray text = QByteArray("Zahlung über Kasse ").repeated(500); // 10,000 bytes
    const int count = int(packet * 3 / 2 / text.size());
    std::vector<BulkColumn> columns{BulkColumn(false), BulkColumn(false), BulkColumn(true),
                                    BulkColumn(true)};
    Rows expected;
    for (int n = 1; n <= count; ++n) {
        const QByteArray number = QByteArray::number(n);
        const QByteArray bytes = QByteArray::fromHex("00ff0a") + number;
        columns[0].append(view(number));
        if (n % 5 == 0) {
            columns[1].appendNull();
            columns[2].appendNull();
        } else {
            columns[1].append(view(text + number));
            columns[2].append(view(bytes));
        }
        columns[3].append("\xe9");
        expected.push_back({number.toStdString(),
                            n % 5 == 0
                                ? "<NULL>"
                                : QCryptographicHash::hash(text + number, QCryptographicHash::Md5)
                                      .toHex()
                                      .toStdString(),
                            n % 5 == 0 ? "<NULL>" : bytes.toHex().toUpper().toStdString(), "E9"});
    }
    Connection cn;
    cn.Open(db->settings().database);
    BulkInsert(cn, QStringLiteral("INSERT INTO bulk (n, t, b, l) VALUES (?, ?, ?, ?)"))
        .execute(columns);
    EXPECT_EQ(db->rows("SELECT n, MD5(t), HEX(b), HEX(l) FROM bulk ORDER BY n"), expected);
}

// What the server refuses is a DatabaseError with its number, and nothing of it stays.
TEST_F(DatabaseTest, ABulkInsertTheServerRefusesFailsWithTheServersNumber) {
    db->exec("CREATE TABLE bulk (n INT PRIMARY KEY)");
    std::vector<BulkColumn> columns{BulkColumn(false)};
    for (const char *n : {"1", "2", "1"})
        columns[0].append(n);
    Connection cn;
    cn.Open(db->settings().database);
    try {
        BulkInsert(cn, QStringLiteral("INSERT INTO bulk (n) VALUES (?)")).execute(columns);
        ADD_FAILURE() << "the server took a key twice";
    } catch (const DatabaseError &error) {
        EXPECT_EQ(error.code(), 1062) << error.text().toStdString();
    }
    EXPECT_EQ(db->rows("SELECT COUNT(*) FROM bulk"), (Rows{{"0"}}));
}

} // namespace
} // namespace sc
