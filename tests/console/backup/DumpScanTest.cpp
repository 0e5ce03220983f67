#include "backup/DumpScan.h"

#include <gtest/gtest.h>

namespace sc {
namespace {

// What a dump of one database holds passes; what would change another database is refused
// with its line, whatever the piece boundaries.
TEST(DumpScanTest, RefusesWhatWouldChangeAnotherDatabase) {
    const QByteArray single =
        "/*M!999999\\- enable the sandbox mode */ \n-- comment; USE x;\n"
        "/*!40101 SET NAMES utf8mb4 */;\nCREATE TABLE `t` (a int, b text, KEY (a),\n"
        "  CONSTRAINT f FOREIGN KEY (a) REFERENCES `u` (a));\n"
        "INSERT INTO `t` VALUES (1,'USE mysql; \\' DROP DATABASE x;'),(2,\"a.b\");\n"
        "/* USE y; */ # USE z;\nSELECT a.b, t.a FROM t JOIN u ON t.a = u.a;\n"
        "DELIMITER ;;\n/*!50003 CREATE*/ /*!50017 DEFINER=`root`@`localhost`*/ /*!50003 TRIGGER "
        "tr BEFORE INSERT ON `t` FOR EACH ROW SET NEW.a = 1; SET NEW.b = 'x' */;;\n"
        "DELIMITER ;\nALTER DATABASE CHARACTER SET utf8mb4;\nSELECT 5-3, 4--1;\n";
    struct Case {
        const char *what;
        QByteArray dump;
        const char *refusal; // nullptr: none
    } cases[] = {
        {"one database", single, nullptr},
        {"USE", single + "use `mysql`;\n", "line 14: \"use `mysql`\" switches to another database"},
        {"after a later version's comment", "/*!99999 x */ USE mysql;\n",
         "line 1: \"USE mysql\" switches"},
        {"inside a version comment", "SELECT 1;\n/*!40000 USE mysql*/;\n", "line 2: \"USE mysql\""},
        {"client command", "SELECT 1;\n\\u mysql\n", "line 2: the client command \\u"},
        {"program", "\\! rm -rf /\n", "line 1: the client command \\!"},
        {"create", "CREATE DATABASE /*!32312 IF NOT EXISTS*/ `h`;\n",
         "line 1: \"CREATE DATABASE IF NOT EXISTS `h`\" creates a database"},
        {"create or replace", "CREATE OR REPLACE SCHEMA h;", "creates a database"},
        {"drop", "-- x\n\nDROP DATABASE h;", "line 3: \"DROP DATABASE h\" drops a database"},
        {"alter another", "ALTER DATABASE `h` CHARACTER SET latin1;", "alters another database"},
        {"qualified insert", "INSERT INTO\n`hospital` . `products` VALUES (1);",
         "line 2: `hospital`.... names a table of another database"},
        {"qualified in a trigger",
         "DELIMITER ;;\nCREATE TRIGGER tr AFTER INSERT ON t FOR EACH ROW "
         "BEGIN\n DELETE FROM hospital.sales; END;;\n",
         "line 3: hospital.... names a table"},
        {"foreign key elsewhere", "CREATE TABLE t (a int REFERENCES other.u (a));",
         "other.... names a table"},
        {"new delimiter", "DELIMITER //\nSELECT 1; USE mysql //\n",
         "line 2: \"USE mysql\" switches"},
        // The start of the delimiter twice, then the whole of it: the scan once recursed for ever.
        {"a delimiter begun again", "DELIMITER ;x\nSELECT 1;;USE mysql;x\n",
         "line 2: \"USE mysql\" switches"},
    };
    for (const Case &c : cases) {
        for (const qsizetype pieceSize : {qsizetype(1), qsizetype(7), c.dump.size()}) {
            SCOPED_TRACE(std::string(c.what) + " in pieces of " + std::to_string(pieceSize));
            DumpScan scan;
            bool passed = true;
            for (qsizetype at = 0; at < c.dump.size() && passed; at += pieceSize)
                passed = scan.feed(c.dump.mid(at, pieceSize));
            EXPECT_EQ(passed, c.refusal == nullptr) << scan.refusal().toStdString();
            if (c.refusal)
                EXPECT_TRUE(scan.refusal().contains(QLatin1String(c.refusal)))
                    << scan.refusal().toStdString();
        }
    }
}

} // namespace
} // namespace sc
