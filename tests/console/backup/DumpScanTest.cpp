/*
 * Tests DumpScan in three modes: the default scan of a dump of one database, the accounts scan
 * from forAccounts, and DumpScan(true), which also rewrites definer clauses. Each input is fed
 * through feed in pieces of several sizes, so each outcome must not depend on where a piece
 * boundary falls. A refusal is read from refusal() as a message with its line number, counted from
 * 1 over the whole input. In rewrite mode the output is gathered from takeText after each piece
 * plus finish at the end, and the recorded owners are compared through definers.
 */
#include "backup/DumpScan.h"

#include <gtest/gtest.h>

namespace sc {
namespace {

// What a dump of one database holds passes; what would change another database is refused
// with its line, whatever the piece boundaries.
TEST(DumpScanTest, RefusesWhatWouldChangeAnotherDatabase) {
    // Holds the traps a scan must not mistake for a change to another database: USE inside a --
    // comment, a block comment, a # comment and a string with an escaped quote, dotted column
    // names in a SELECT, a trigger body with inner semicolons under DELIMITER ;;, an ALTER
    // DATABASE with no name, and 4--1, which is not a comment because -- is not followed by a
    // space.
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
        // One byte splits every keyword, quote and comment marker; seven puts boundaries inside
        // words; the whole input is the case with no boundary at all.
        for (const qsizetype pieceSize : {qsizetype(1), qsizetype(7), c.dump.size()}) {
            SCOPED_TRACE(std::string(c.what) + " in pieces of " + std::to_string(pieceSize));
            DumpScan scan;
            bool passed = true;
            // Feeding stops at the first refusal, so passed ends false exactly when some piece was
            // refused.
            for (qsizetype at = 0; at < c.dump.size() && passed; at += pieceSize)
                passed = scan.feed(c.dump.mid(at, pieceSize));
            EXPECT_EQ(passed, c.refusal == nullptr) << scan.refusal().toStdString();
            if (c.refusal) {
                EXPECT_TRUE(scan.refusal().contains(QLatin1String(c.refusal)))
                    << scan.refusal().toStdString();
            }
        }
    }
}

// An accounts file as the dump tool writes it passes, grants on other databases included;
// any other statement is refused, also one hidden behind the sandbox line or a version comment.
TEST(DumpScanTest, AnAccountsFileHoldsOnlyStatementsOnAccounts) {
    const QByteArray accounts =
        "/*M!999999\\- enable the sandbox mode */ \n-- MariaDB dump\n"
        "/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */;\n"
        "CREATE USER IF NOT EXISTS `ann`@`localhost` IDENTIFIED BY PASSWORD '*B6';\n"
        "SELECT COALESCE(CURRENT_ROLE(),'NONE') into @current_role;\n"
        "CREATE ROLE IF NOT EXISTS mariadb_dump_import_role;\n"
        "GRANT mariadb_dump_import_role TO CURRENT_USER();\nSET ROLE mariadb_dump_import_role;\n"
        "/*M!100005 CREATE ROLE IF NOT EXISTS 'nurse' WITH ADMIN mariadb_dump_import_role */;\n"
        "GRANT SELECT, DELETE ON `mysql`.`global_priv` TO `mariadb.sys`@`localhost`;\n"
        "GRANT EXECUTE ON PROCEDURE `hospital`.`p1` TO `ann`@`localhost`;\n"
        "/*M!100005 SET DEFAULT ROLE 'nurse' FOR 'ann'@'localhost' */;\n"
        "/*!80001 ALTER USER 'ann'@'localhost' DEFAULT ROLE 'nurse' */;\n"
        "SET ROLE NONE;\nDROP ROLE mariadb_dump_import_role;\n"
        "/*M!100203 EXECUTE IMMEDIATE CONCAT('SET ROLE ', @current_role) */;\n"
        "-- Dump completed on 2026-12-13 12:29:10\n";
    struct Case {
        const char *what;
        QByteArray file;
        const char *refusal; // nullptr: none
    } cases[] = {
        {"as the tool writes it", accounts, nullptr},
        {"a row of a table", accounts + "INSERT INTO mysql.global_priv VALUES (1);\n",
         "line 18: \"INSERT INTO mysql . global_priv VALUES\" is not a statement on accounts"},
        {"a database dropped", "DROP DATABASE hospital;\n", "\"DROP DATABASE hospital\""},
        {"another role dropped", "DROP ROLE nurse;\n", "\"DROP ROLE nurse\""},
        {"a server setting", "SET GLOBAL read_only = 1;\n", "\"SET GLOBAL read_only = 1\""},
        {"behind the sandbox line", "/*M!999999\\- enable the sandbox mode */ DELETE FROM t;\n",
         "\"DELETE FROM t\""},
        {"in a version comment", "/*!40101 TRUNCATE t */;\n", "\"TRUNCATE t\""},
    };
    for (const Case &c : cases) {
        for (const qsizetype pieceSize : {qsizetype(1), qsizetype(7), c.file.size()}) {
            SCOPED_TRACE(std::string(c.what) + " in pieces of " + std::to_string(pieceSize));
            // Same feeding loop as above; only the rules differ, and the refusal quotes the
            // statement with its tokens joined by single spaces, as in "mysql . global_priv".
            DumpScan scan = DumpScan::forAccounts();
            bool passed = true;
            for (qsizetype at = 0; at < c.file.size() && passed; at += pieceSize)
                passed = scan.feed(c.file.mid(at, pieceSize));
            EXPECT_EQ(passed, c.refusal == nullptr) << scan.refusal().toStdString();
            if (c.refusal) {
                EXPECT_TRUE(scan.refusal().contains(QLatin1String(c.refusal)))
                    << scan.refusal().toStdString();
            }
        }
    }
}

// With the rewrite, the DEFINER clause of each trigger, view, routine and event becomes
// CURRENT_USER and the definer is recorded; every other byte stays, whatever the piece
// boundaries (every split into two pieces, and pieces of one byte).
TEST(DumpScanTest, RewritesEachDefinerClauseWhereverThePiecesSplit) {
    using D = DumpScan::Definer;
    // The definer sits in its own version comment between CREATE and TRIGGER.
    const QByteArray trigger =
        "DELIMITER ;;\n/*!50003 CREATE*/ /*!50017 DEFINER=`root`@`localhost`*/ /*!50003 TRIGGER "
        "tr1 AFTER INSERT ON t FOR EACH ROW INSERT INTO log VALUES (NEW.a) */;;\nDELIMITER ;\n";
    // The view's clause shares a version comment with SQL SECURITY DEFINER, which must stay.
    const QByteArray view =
        "/*!50001 CREATE ALGORITHM=UNDEFINED */\n/*!50013 DEFINER=`root`@`localhost` SQL "
        "SECURITY DEFINER */\n/*!50001 VIEW `v` AS select `t`.`a` AS `a` from `t` */;\n";
    // A backquoted user with a doubled backquote and the host %; the recorded user is ro`ot.
    const QByteArray event = "DELIMITER ;;\n/*!50106 CREATE*/ /*!50117 DEFINER=`ro``ot`@`%`*/ "
                             "/*!50106 EVENT `e` ON SCHEDULE EVERY 1 DAY DISABLE DO DELETE FROM "
                             "log */ ;;\nDELIMITER ;\n";
    // Expected output: only the clause changes, every other byte of the input stays where it was.
    const auto current = [](QByteArray text, const QByteArray &clause) {
        return text.replace(clause, "DEFINER=CURRENT_USER");
    };
    struct Case {
        const char *what;
        QByteArray dump;
        QByteArray text;
        // Each definer as kind, object name, user and host, with quoting undone; a qualified name
        // keeps only the object part, as t1 for d.t1.
        QList<D> definers;
    } cases[] = {
        {"trigger",
         trigger,
         current(trigger, "DEFINER=`root`@`localhost`"),
         {{"TRIGGER", "tr1", "root", "localhost"}}},
        {"view",
         view,
         current(view, "DEFINER=`root`@`localhost`"),
         {{"VIEW", "v", "root", "localhost"}}},
        {"event", event, current(event, "DEFINER=`ro``ot`@`%`"), {{"EVENT", "e", "ro`ot", "%"}}},
        // Its line breaks stay.
        {"function, strings",
         "CREATE DEFINER =\n'we''ird'@\"h\\\"x\" FUNCTION `f``1`(x int) RETURNS int RETURN x;\n",
         "CREATE DEFINER=CURRENT_USER\n FUNCTION `f``1`(x int) RETURNS int RETURN x;\n",
         {{"FUNCTION", "f`1", "we'ird", "h\"x"}}},
        {"procedure, words",
         "CREATE DEFINER=admin@localhost PROCEDURE IF NOT EXISTS p() SELECT 1;",
         "CREATE DEFINER=CURRENT_USER PROCEDURE IF NOT EXISTS p() SELECT 1;",
         {{"PROCEDURE", "p", "admin", "localhost"}}},
        // The dump tool writes a trigger's name with its database when it was given so.
        {"qualified trigger",
         "CREATE DEFINER=a@b TRIGGER d.t1 AFTER INSERT ON d.t FOR EACH ROW SET @a = 1;",
         "CREATE DEFINER=CURRENT_USER TRIGGER d.t1 AFTER INSERT ON d.t FOR EACH ROW SET @a = 1;",
         {{"TRIGGER", "t1", "a", "b"}}},
        // The same object twice: its last definer.
        {"altered",
         "CREATE DEFINER=a@b VIEW v AS SELECT 1;\nALTER DEFINER=c@d VIEW v AS SELECT 2;",
         "CREATE DEFINER=CURRENT_USER VIEW v AS SELECT 1;\nALTER DEFINER=CURRENT_USER VIEW v AS "
         "SELECT 2;",
         {{"VIEW", "v", "c", "d"}}},
    };
    // What is no definer clause of such an object, or one left as written.
    const QByteArray untouched[] = {
        "CREATE DEFINER=CURRENT_USER TRIGGER a AFTER INSERT ON t FOR EACH ROW SET @a = 1;",
        "CREATE DEFINER=CURRENT_USER() PROCEDURE q() SELECT 1;",
        "CREATE DEFINER=role1 VIEW r AS SELECT 1;",
        "CREATE DEFINER=root@127.0.0.1 VIEW w AS SELECT 1;",
        "CREATE SQL SECURITY DEFINER VIEW x AS SELECT 1;",
        "INSERT INTO t VALUES ('CREATE DEFINER=`root`@`localhost` VIEW y');",
        "/* CREATE DEFINER=`a`@`b` VIEW c */ SELECT 1;",
        "SELECT 1 /* DEFINER=`a`@`b` */;",
        "CREATE TABLE definer (definer int);",
        "GRANT SELECT ON t TO a@b;",
    };
    // Each untouched text becomes a case whose output equals its input and that records no
    // definer.
    QList<Case> all(std::begin(cases), std::end(cases));
    for (const QByteArray &text : untouched)
        all.append({"untouched", text, text, {}});
    for (const Case &c : all) {
        QList<QList<QByteArray>> splits;
        // Every two-piece split, from an empty first piece (at = 0) to an empty second one (at =
        // size); a dump of 10 bytes gives 11 such splits, then one more of 10 single-byte pieces.
        for (qsizetype at = 0; at <= c.dump.size(); ++at)
            splits.append({c.dump.left(at), c.dump.mid(at)});
        QList<QByteArray> bytes;
        for (const char b : c.dump)
            bytes.append(QByteArray(1, b));
        splits.append(bytes);
        for (const QList<QByteArray> &pieces : std::as_const(splits)) {
            SCOPED_TRACE(std::string(c.what) + ": " + c.dump.toStdString() + " | first piece " +
                         pieces.value(0).toStdString());
            // true turns on the rewrite; without takeText and finish the rewritten bytes are not
            // collected.
            DumpScan scan(true);
            QByteArray text;
            for (const QByteArray &piece : pieces) {
                // A rewrite input must never be refused, so the first refusal ends the case with
                // its message.
                ASSERT_TRUE(scan.feed(piece)) << scan.refusal().toStdString();
                text += scan.takeText();
            }
            // finish gives the bytes the scan has not yet handed out by the end of the input.
            text += scan.finish();
            EXPECT_EQ(text.toStdString(), c.text.toStdString());
            // Compared as a list: the altered case expects one entry for v, holding the definer of
            // the last statement on it.
            EXPECT_EQ(scan.definers(), c.definers);
        }
    }
}

} // namespace
} // namespace sc
