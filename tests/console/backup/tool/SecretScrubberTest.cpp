/*
 * Feeds a SecretScrubber a secret and a series of text pieces. It checks that no piece returned by
 * pass contains the secret, and that everything passed plus the final flush equals the expected
 * text. The cases cover a secret split over pieces, repeats, a false start, an overlapping start,
 * a partial match held at the end, and an empty secret.
 */
#include "backup/tool/SecretScrubber.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <vector>

namespace sc {
namespace {

struct ScrubCase {
    const char *name;
    const char *secret;
    std::vector<const char *> pieces;
    const char *shown; // all that was passed and flushed, joined
    friend void PrintTo(const ScrubCase &c, std::ostream *os) { *os << c.name; }
};

class ScrubCases : public ::testing::TestWithParam<ScrubCase> {};

TEST_P(ScrubCases, NeverShowsTheSecret) {
    SecretScrubber scrubber(QLatin1String(GetParam().secret));
    QString shown;
    for (const char *piece : GetParam().pieces) {
        const QString passed = scrubber.pass(QLatin1String(piece));
        // An empty secret is contained in every string, so the per-piece check is skipped for it.
        if (*GetParam().secret) {
            EXPECT_FALSE(passed.contains(QLatin1String(GetParam().secret)));
        }
        shown += passed;
    }
    shown += scrubber.flush();
    EXPECT_EQ(shown, QLatin1String(GetParam().shown));
}

// Each mask is eight asterisks whatever the secret's length, so "pwpw p" then "w." gives three
// masks. A partial match still held when the input ends ("s3c") comes out unchanged from flush.
INSTANTIATE_TEST_SUITE_P(
    Pieces, ScrubCases,
    ::testing::Values(ScrubCase{"whole", "s3cret", {"a s3cret b"}, "a ******** b"},
                      ScrubCase{"split", "s3cret", {"a s3", "cr", "et b"}, "a ******** b"},
                      ScrubCase{
                          "every_occurrence", "pw", {"pwpw p", "w."}, "**************** ********."},
                      ScrubCase{"start_that_is_not_the_secret", "s3cret", {"a s3c", "x"}, "a s3cx"},
                      ScrubCase{"overlapping_start", "aab", {"aa", "aab"}, "aa********"},
                      ScrubCase{"held_start_at_the_end", "s3cret", {"tail s3c"}, "tail s3c"},
                      ScrubCase{"no_secret", "", {"a", "b"}, "ab"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace sc
