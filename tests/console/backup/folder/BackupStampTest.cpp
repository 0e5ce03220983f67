/*
 * Checks that backupStamp writes a local moment as two-digit day, month and year, then the day of
 * the year with no padding, then two-digit hour, minute and second, and that backupFileName wraps
 * a stamp in BACKUP and .sql.
 */
#include "backup/folder/BackupStamp.h"

#include <gtest/gtest.h>

namespace sc {
namespace {

struct StampCase {
    const char *name;
    const char *moment; // ISO local time
    const char *stamp;
};

void PrintTo(const StampCase &c, std::ostream *os) { *os << c.name; }

class BackupStampCases : public ::testing::TestWithParam<StampCase> {};

TEST_P(BackupStampCases, FollowsDDMMYYYHHMMSS) {
    const QDateTime moment = QDateTime::fromString(QLatin1String(GetParam().moment), Qt::ISODate);
    ASSERT_TRUE(moment.isValid());
    const QString stamp = backupStamp(moment);
    EXPECT_EQ(stamp, QLatin1String(GetParam().stamp));
    // The unpadded day of the year takes one to three digits, so a stamp is 6 + 1 + 6 = 13 to 6 +
    // 3 + 6 = 15 characters long.
    EXPECT_GE(stamp.size(), 13);
    EXPECT_LE(stamp.size(), 15);
}

// For 2021-12-19 the day of the year is 334 + 19 = 353, giving 19 12 21 353 180400.
INSTANTIATE_TEST_SUITE_P(
    Moments, BackupStampCases,
    ::testing::Values(StampCase{"december_example", "2021-12-19T18:04:00", "191221353180400"},
                      StampCase{"january_example", "2022-01-05T18:04:00", "0501225180400"},
                      StampCase{"day_9_is_13_long", "2023-01-09T18:04:00", "0901239180400"},
                      StampCase{"day_10_is_14_long", "2023-01-10T18:04:00", "10012310180400"},
                      StampCase{"day_99_is_14_long", "2023-04-09T18:04:00", "09042399180400"},
                      StampCase{"day_100_is_15_long", "2023-04-10T18:04:00", "100423100180400"},
                      StampCase{"leap_year_day_366", "2024-12-31T23:59:59", "311224366235959"},
                      StampCase{"second_after_midnight", "2025-01-01T00:00:00", "0101251000000"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BackupFileName, IsPrefixStampAndExtension) {
    EXPECT_EQ(backupFileName(QStringLiteral("191221353180400")),
              QStringLiteral("BACKUP191221353180400.sql"));
}

} // namespace
} // namespace sc
