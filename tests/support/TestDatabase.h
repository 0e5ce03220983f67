#pragma once

#include "core/Settings.h"

#include <QSqlDatabase>
#include <QString>
#include <string>
#include <vector>

namespace sc::test {

// Rows of a query, every value as the server's text; a Null is "<NULL>".
using Rows = std::vector<std::vector<std::string>>;

// A database of its own on the test server (the one a settings file names), holding the
// tables of db/schema.sql; dropped again when destroyed. Tests and benchmarks fill it as they
// need and never touch the database the settings name. Failures throw std::runtime_error.
class TestDatabase {
public:
    TestDatabase(const QString &configPath, const QString &prefix);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    // The settings of the server, naming this database.
    const Settings &settings() const { return settings_; }

    void exec(const QString &statement) const;
    Rows rows(const QString &query) const;

private:
    Settings settings_;
    QString connectionName_;
};

} // namespace sc::test
