/*
 * Checks that float-to-integer truncation has a defined result for every input: NaN gives 0, and
 * infinities or out-of-range values clamp to the type's limits. It also checks that number parsing
 * and formatting use a point as decimal separator even when the process locale uses a comma. A
 * fixture builds that comma locale once per suite with localedef in a temporary directory and
 * points LOCPATH at it. Each test selects the locale, or is skipped when it cannot be made, and
 * restores "C" afterward. The last check sends parameter texts through the engine's command queue.
 */
#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "Engine.h"
#include "SafeConvert.h"

TEST(SafeConvert, TruncationIsDefinedForEveryInput)
{
    struct
    {
        double in;
        int32_t int32;
        int64_t int64;
    } const cases[] = {
        {2.9, 2, 2},
        {-2.9, -2, -2},
        {NAN, 0, 0},
        {INFINITY, INT32_MAX, INT64_MAX},
        {-INFINITY, INT32_MIN, INT64_MIN},
        {3e9, INT32_MAX, 3000000000LL},
        {-3e9, INT32_MIN, -3000000000LL},
        {1e19, INT32_MAX, INT64_MAX},
        {-1e19, INT32_MIN, INT64_MIN},
        {2147483647.0, INT32_MAX, 2147483647LL},
        {-2147483648.0, INT32_MIN, -2147483648LL},
    };
    // 3e9 fits int64 but not int32, so the two columns differ: INT32_MAX against 3000000000.
    for (const auto& c : cases)
    {
        EXPECT_EQ(TruncToInt32(c.in), c.int32) << c.in;
        EXPECT_EQ(TruncToInt64(c.in), c.int64) << c.in;
    }
    // The float overloads clamp too; 1e30f is past both ranges.
    EXPECT_EQ(TruncToInt32(1e30f), INT32_MAX);
    EXPECT_EQ(TruncToInt64(-1e30f), INT64_MIN);
}

// The single-precision overload takes its own test for the common range.
TEST(SafeConvert, SinglePrecisionTruncationMeetsTheRangeEdges)
{
    // The largest float below 2^63 is 2^63 - 2^39 = 9223371487098961920, which int64 holds
    // exactly. 2^63 itself is one past INT64_MAX and clamps.
    const float belowTwoTo63 = std::nextafter(9223372036854775808.0f, 0.0f);
    struct
    {
        float in;
        int64_t out;
    } const cases[] = {
        {-2.9f, -2},
        {NAN, 0},
        {INFINITY, INT64_MAX},
        {-INFINITY, INT64_MIN},
        {9223372036854775808.0f, INT64_MAX},
        {-9223372036854775808.0f, INT64_MIN},
        {belowTwoTo63, 9223371487098961920LL},
        {-belowTwoTo63, -9223371487098961920LL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TruncToInt64(c.in), c.out) << c.in;
}

namespace
{
// Runs under a locale whose decimal separator is a comma, built on the fly
// with localedef so that no system locale needs to be installed.
class CommaLocale : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The process id keeps parallel test processes from sharing a directory.
        dir = ::testing::TempDir() + "brambold-locale-" + std::to_string(::getpid());
        // Only the numeric category is new: comma decimal point, point thousands separator. The
        // other categories copy POSIX.
        std::string source = "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\n"
                             "grouping 3;3\nEND LC_NUMERIC\n";
        for (const char* category : {"CTYPE", "COLLATE", "MONETARY", "TIME", "MESSAGES"})
            source += std::string("LC_") + category + "\ncopy \"POSIX\"\nEND LC_" + category + "\n";
        // localedef's output is discarded; -c makes it write the locale despite warnings.
        const std::string command = "mkdir -p '" + dir + "' && printf '%s' '" + source + "' > '" +
                                    dir + "/comma.def' && localedef -c -i '" + dir +
                                    "/comma.def' -f ANSI_X3.4-1968 '" + dir +
                                    "/comma' >/dev/null 2>&1";
        std::system(command.c_str()); // warns about the categories left out
        // The third argument overwrites any LOCPATH already set. setlocale then finds "comma" in
        // the built directory.
        setenv("LOCPATH", dir.c_str(), 1);
    }
    static void TearDownTestSuite() { std::system(("rm -rf '" + dir + "'").c_str()); }
    void SetUp() override
    {
        // setlocale answers null when the locale cannot be loaded, for instance when localedef was
        // missing.
        if (std::setlocale(LC_ALL, "comma") == nullptr)
            GTEST_SKIP() << "no comma locale could be made (localedef missing)";
        // Under the comma locale atof stops at the point and gives 0. This proves the locale took
        // effect, so the passing cases below really are locale independent.
        ASSERT_EQ(std::atof("0.5"), 0.0) << "the locale should break plain atof";
    }
    // Restores "C" so later tests are not affected by the comma locale.
    void TearDown() override { std::setlocale(LC_ALL, "C"); }

    static std::string dir;
};

std::string CommaLocale::dir;
} // namespace

TEST_F(CommaLocale, NumberTextsAreReadAndPrintedWithAPoint)
{
    struct
    {
        const char* text;
        double value;
    } const cases[] = {
        {"0.5", 0.5},  {"12abc", 12.0}, {"  -1.5e2x", -150.0}, {"+3", 3.0},
        {".25", 0.25}, {"1.2.3", 1.2},  {"junk", 0.0},         {"", 0.0},
        {"0,5", 0.0},  {"7e", 7.0},
    };
    // Leading blanks are skipped and trailing junk ignored. "0,5" gives 0 because a comma is not a
    // separator here. "7e" gives 7 since an incomplete exponent is ignored.
    for (const auto& c : cases)
        EXPECT_EQ(ParseNumberC(c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ(ParseNumberC(nullptr), 0.0);

    EXPECT_EQ(ParseIntC(" 42x"), 42);
    EXPECT_EQ(ParseIntC("-7.9"), -7);
    // "-7.9" truncates toward zero; a value below the int32 range clamps to INT32_MIN.
    EXPECT_EQ(ParseIntC("-99999999999"), INT32_MIN);

    // Six decimals with a point, whatever the locale.
    EXPECT_EQ(FormatFloatC(1.5), "1.500000");
    EXPECT_EQ(FormatFloatC(-0.25), "-0.250000");
    EXPECT_EQ(FormatFloatC(1e20), "100000000000000000000.000000");

    // The values of the boxes panel reach the engine as texts.
    CEngine engine(48000);
    // After ProcessCommands, pendingParameters holds the parsed texts in push order; "abc" becomes
    // 0.
    engine.PushCommand(CMD_PUSH_PARAMETER, "0.5", 0, 0, 0);
    engine.PushCommand(CMD_PUSH_PARAMETER, "2abc", 0, 0, 0);
    engine.PushCommand(CMD_PUSH_PARAMETER, "abc", 0, 0, 0);
    engine.ProcessCommands();
    EXPECT_EQ(engine.pendingParameters, (std::vector<float>{0.5f, 2.0f, 0.0f}));
}
