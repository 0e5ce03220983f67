#pragma once

#include "db/DatabaseError.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <optional>

namespace sc::test {

// A test with a database of its own on the test server; skipped without a server unless
// one is required.
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        SC_REQUIRE_TEST_DATABASE(config);
        db.emplace(config, QStringLiteral("sc_test"));
    }

    std::optional<TestDatabase> db;
};

// Runs an operation that must stop at row of total, for reason.
template <typename Run> void expectStop(Run run, int row, int total, const std::string &reason) {
    try {
        run();
        ADD_FAILURE() << "the operation did not stop";
    } catch (const DatabaseError &error) {
        EXPECT_EQ(error.text().toStdString(), reason);
        EXPECT_EQ(std::pair(error.row(), error.total()), std::pair(row, total));
    }
}

} // namespace sc::test
