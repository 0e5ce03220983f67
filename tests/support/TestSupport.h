#pragma once

#include <QString>
#include <ostream>

// Readable QStrings in GoogleTest's failure messages.
inline void PrintTo(const QString &text, std::ostream *os) {
    *os << '"' << text.toStdString() << '"';
}

namespace sc::test {

// The settings file of the test database that scripts/test started, or an empty string when
// there is none. With SC_REQUIRE_DB=1 (as scripts/test sets it) a missing database is a
// failure, not a skip.
QString testDatabaseConfig();
bool databaseRequired();

} // namespace sc::test

// Skips the current test when no test database is available, unless one is required.
#define SC_REQUIRE_TEST_DATABASE(configVar)                                                        \
    const QString configVar = ::sc::test::testDatabaseConfig();                                    \
    if (configVar.isEmpty()) {                                                                     \
        if (::sc::test::databaseRequired())                                                        \
            FAIL() << "SC_TEST_DB_CONFIG is not set: no test database";                            \
        GTEST_SKIP() << "no test database (run scripts/test)";                                     \
    }
