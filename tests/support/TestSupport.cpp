/*
 * Reads the two environment variables that decide whether database tests run, skip or fail.
 */
#include "support/TestSupport.h"

namespace sc::test {

QString testDatabaseConfig() { return qEnvironmentVariable("SC_TEST_DB_CONFIG"); }

bool databaseRequired() { return qEnvironmentVariable("SC_REQUIRE_DB") == QLatin1String("1"); }

} // namespace sc::test
