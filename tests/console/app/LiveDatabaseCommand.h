#pragma once

#include "support/TestDatabase.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

namespace sc::test {

// The real program, set up with a live database of the test's own and a backup folder, log
// and journal of its own; the databases made from the live one go at the end.
class LiveDatabaseCommand : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("backups"));
    QString config = dir.filePath(QStringLiteral("console.conf"));
    std::unique_ptr<TestDatabase> live; // null: no test database (the test failed or skipped)
    QString liveName;

    // The live database, named after prefix, and the settings file that reaches it.
    void setUpLive(const QString &prefix);
    void TearDown() override;

    void set(const char *key, const QString &value) const;
    // The program with the settings file and arguments, in the time zone tz when given: its exit
    // status and standard error; its standard output into output when wanted.
    std::pair<int, QString> run(const QStringList &arguments, QString *output = nullptr,
                                const QString &tz = {}) const;
    // CHECKSUM TABLE of every table of the live database, in database.
    QStringList checksums(const QString &database) const;
};

} // namespace sc::test
