// The compile driver: the top-level grammar, the reply, what a stopped
// compilation leaves in place, and the script fixtures of tests/scripts/compile
// (each script beside its expected compile log).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/Box.h"
#include "support/EngineHarness.h"

namespace
{

// Column 1 because the first token is rejected before anything is consumed.
const std::string kSyntaxError =
    "LINE 1 COLUMN 1: Syntax error. A global command or a box identifier expected.\n";

class CompilerTest : public EngineHarnessTest
{
};

TEST_F(CompilerTest, TopLevelRejectsEveryOtherFirstToken)
{
    // Each script opens with a token the top level refuses, including note names shaped like
    // identifiers and sqr(4), which compiles inside a box as the stopped-compilation test shows.
    const char* const scripts[] = {
        "5 = { }", "C4 = { }", "c4 = { }",   "sqr(4)", "dur(5) { }", "maxinst(2)",
        "\"a\"",   "%a = 1",   "{ sqr(4) }", "= { }",  "$",          "@loop {",
        ")",       "%$",       "`",          "/",      "sin2pi(1)",
    };
    for (const char* script : scripts)
        EXPECT_EQ(Compile(script), kSyntaxError) << script;
}

TEST_F(CompilerTest, SuccessLineCarriesThePositionAfterTheLastConsumedToken)
{
    // The seven characters of "a = { }" put the position after the brace at column 8; trailing
    // blanks, empty lines and the comment do not move it.
    EXPECT_EQ(Compile("a = { }  \n\n  // trailing comment\n"),
              "LINE 1 COLUMN 8: Compilation successful. Parsed 1 boxes and 0 commands.\n");
}

TEST_F(CompilerTest, ReplyGoesOnlyToANonZeroId)
{
    // With id 0 no message is queued at all, even on success.
    engine.CompileScript("bpm(100)", 0);
    ENGINE_MESSAGE message;
    EXPECT_FALSE(engine.PopMessage(message));

    engine.CompileScript("bpm(100)", 4321);
    ASSERT_TRUE(engine.PopMessage(message));
    EXPECT_EQ(message.kind, MSG_REPLY);
    EXPECT_EQ(message.replyId, 4321);
    // "bpm(100)" is eight characters, so the position after it is column 9, and bpm counts as one
    // command.
    EXPECT_STREQ(message.text,
                 "LINE 1 COLUMN 9: Compilation successful. Parsed 0 boxes and 1 commands.\n");
}

TEST_F(CompilerTest, StoppedCompilationKeepsWhatWasBuiltAndExecuted)
{
    const std::string log = Compile("a = { sqr(4) }\n"
                                    "midikey(60, a)\n"
                                    "bpm(90)\n"
                                    "global(%g, 3)\n"
                                    "run(a)\n"
                                    "b = { sqr(4) ?\n");
    // "b = { sqr(4) ?" is fourteen characters, so column 15 lies just past the '?': the error is
    // reported after the offending token is consumed.
    EXPECT_EQ(log, "LINE 6 COLUMN 15: Unexpected token\n");
    EXPECT_NE(engine.FindBox("a"), nullptr);
    // b is registered although its body failed.
    EXPECT_NE(engine.FindBox("b"), nullptr);
    EXPECT_EQ(engine.GetBoxForNote(60), "a");
    EXPECT_EQ(engine.beatsPerMinute, 90.0f);
    EXPECT_EQ(Global('g'), 3.0f);
    // run(a) started a voice during compilation, and the failure does not stop it.
    ASSERT_EQ(engine.voices.size(), 1u); // the run started box a
    // The box list after the failed compilation names b as well.
    EXPECT_EQ(boxList, "[\n  { \"Name\": \"a\" },\n  { \"Name\": \"b\" }\n]\n");
}

TEST_F(CompilerTest, CompilationAddsToWhatTheEngineHolds)
{
    // The second compilation adds b and keeps the earlier boxes, the note binding and the tempo.
    ASSERT_TRUE(Succeeded(Compile("a = { }\nmidikey(60, a)\nbpm(90)")));
    ASSERT_TRUE(Succeeded(Compile("b = { }")));
    EXPECT_NE(engine.FindBox("a"), nullptr);
    EXPECT_EQ(engine.GetBoxForNote(60), "a");
    EXPECT_EQ(engine.beatsPerMinute, 90.0f);
    EXPECT_EQ(boxList, "[\n  { \"Name\": \"a\" },\n  { \"Name\": \"b\" }\n]\n");
}

// Script fixtures: every NAME.bmb in tests/scripts/compile is compiled on a
// fresh engine at 48,000 Hz and its log must equal NAME.log byte for byte.
std::string ReadFile(const std::filesystem::path& path)
{
    // Binary mode keeps line endings exactly as stored, so the script and the expected log are
    // compared byte for byte.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

std::vector<std::string> ScriptFixtures()
{
    std::vector<std::string> names;
    const std::filesystem::path folder =
        std::filesystem::path(BRAMBOLD_SOURCE_DIR) / "tests" / "scripts" / "compile";
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".bmb")
            names.push_back(entry.path().stem().string());
    // Sorting makes the instance order independent of directory iteration order.
    std::sort(names.begin(), names.end());
    return names;
}

class CompileScriptFixture : public EngineHarnessTest,
                             public ::testing::WithParamInterface<std::string>
{
};

TEST_P(CompileScriptFixture, LogMatches)
{
    const std::filesystem::path folder =
        std::filesystem::path(BRAMBOLD_SOURCE_DIR) / "tests" / "scripts" / "compile";
    const std::filesystem::path expected = folder / (GetParam() + ".log");
    // A script without its .log fails here instead of passing unchecked.
    ASSERT_TRUE(std::filesystem::exists(expected)) << expected;
    EXPECT_EQ(Compile(ReadFile(folder / (GetParam() + ".bmb"))), ReadFile(expected));
}

std::string FixtureTestName(const ::testing::TestParamInfo<std::string>& param)
{
    std::string name = param.param;
    // Test names may hold only letters, digits and underscores, so "bad-name.v2" becomes
    // "bad_name_v2".
    std::replace_if(
        name.begin(), name.end(),
        [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Scripts, CompileScriptFixture, ::testing::ValuesIn(ScriptFixtures()),
                         FixtureTestName);

} // namespace
