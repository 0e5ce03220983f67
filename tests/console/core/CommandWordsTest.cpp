/*
 * Checks splitCommandWords, which splits a command line into words by shell quoting rules while
 * leaving $, backquotes, globs and operators as plain text. On an unclosed quote or a trailing
 * backslash it returns no words and sets the problem text.
 */
#include "core/CommandWords.h"

#include <gtest/gtest.h>

namespace sc {
namespace {

struct WordsCase {
    const char *text;
    QStringList words;   // when it splits
    const char *problem; // nullptr: it splits
    friend void PrintTo(const WordsCase &c, std::ostream *os) { *os << c.text; }
};

class CommandWords : public ::testing::TestWithParam<WordsCase> {};

TEST_P(CommandWords, SplitLikeAShellWithoutExpanding) {
    QString problem;
    const std::optional<QStringList> words =
        splitCommandWords(QString::fromUtf8(GetParam().text), &problem);
    // A non-null problem marks a case that must fail; its words are then unused.
    if (GetParam().problem) {
        EXPECT_FALSE(words) << words->join('|').toStdString();
        EXPECT_EQ(problem, QLatin1String(GetParam().problem));
        return;
    }
    ASSERT_TRUE(words) << problem.toStdString();
    EXPECT_EQ(*words, GetParam().words) << words->join('|').toStdString();
}

// Adjacent quoted and bare parts join into one word, and empty quotes still make a word. Inside
// double quotes a backslash escapes \" and $ but keeps \n as typed; inside single quotes it
// escapes nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandWords,
    ::testing::Values(
        WordsCase{"/usr/sbin/sendmail -t", {"/usr/sbin/sendmail", "-t"}, nullptr},
        WordsCase{"  mail\t -s  x  ", {"mail", "-s", "x"}, nullptr}, WordsCase{"", {}, nullptr},
        WordsCase{"a 'b c' \"d e\"", {"a", "b c", "d e"}, nullptr},
        WordsCase{"x'y'\"z\"w", {"xyzw"}, nullptr}, WordsCase{"'' \"\"", {"", ""}, nullptr},
        WordsCase{"a\\ b \\'c", {"a b", "'c"}, nullptr},
        WordsCase{"'no \\escape' \"\\\"q\\\" \\$v \\n\"", {"no \\escape", "\"q\" $v \\n"}, nullptr},
        WordsCase{"$HOME `id` ; | > *", {"$HOME", "`id`", ";", "|", ">", "*"}, nullptr},
        WordsCase{"Ünïcode 'ß x'", {"Ünïcode", "ß x"}, nullptr},
        WordsCase{"mail 'oops", {}, "has a ' that is not closed"},
        WordsCase{"mail \"oops", {}, "has a \" that is not closed"},
        WordsCase{"mail \"a\\\"", {}, "has a \" that is not closed"},
        WordsCase{"mail \\", {}, "ends in a backslash"}));

} // namespace
} // namespace sc
