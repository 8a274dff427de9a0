// Sequence commands and assignments: the items they append and the messages
// of their errors, compiled through the engine.

#include <gtest/gtest.h>

#include <string>

#include "support/EngineHarness.h"
#include "support/SequenceDump.h"

using sequence_dump::FirstSequence;
using sequence_dump::Items;

namespace
{
// Compiles "b = { <body> }" on a fresh engine; answers the log and b's items.
std::pair<std::string, std::string> CompileBody(const std::string& body)
{
    CEngineHarness harness;
    const std::string log = harness.Compile("b = { " + body + " }");
    return {log, Items(FirstSequence(harness.Box("b")))};
}

TEST(CommandParserTest, CommandsAppendTheirItems)
{
    const std::pair<const char*, const char*> cases[] = {
        // Constants with a unit fold to whole samples; plain numbers stay floats.
        {"sqr(#C4)", "sqr(i183)"},
        {"sqr(c4)", "sqr(i183)"},
        {"sqr(60)", "sqr(60)"},
        {"sqr(C4)", "sqr(60)"},
        {"saw(@440)", "saw(i109)"},
        {"noise5(-3)", "noise5(-3)"},
        {"noise17e(~0.1)", "noise17e(i4800)"},
        {"out(!1)", "out(i24000)"},
        // Variables keep their unit; names and strings become texts.
        {"sqr(#%n)", "sqr(#%n)"},
        {"sqr(abc)", "sqr('abc')"},
        {"out(\"x y\")", "out('x y')"},
        {"fadeout(3) fadein(4) vol(0.5)", "fadeout(3) fadein(4) vol(0.5)"},
        {"fadein(0) fadeout(-1)", "fadein(0) fadeout(-1)"},
        {"own spawn ?", "own spawn(\"[spawn]\") noise"},
        {"print(%a + 1) push(2 * -%a)", "print((%a+1)) push((2*-(%a)))"},
        {"pop(%a) pop(-%a) pop(~%b)", "pop(%a) pop(%a) pop(%b)"},
        {"%a = 1 %b = %a / 2", "assign(%a=1) assign(%b=(%a/2))"},
        {"%a = \\\\ %a + 0.25", "assign(%a=\\\\((%a+0.25)))"},
        {"%a = c4", "assign(%a=#60)"},
    };
    for (const auto& c : cases)
    {
        const auto [log, items] = CompileBody(c.first);
        EXPECT_NE(log.find("Compilation successful."), std::string::npos) << c.first << "\n" << log;
        EXPECT_EQ(items, std::string(c.second) + " end") << c.first;
    }
}

TEST(CommandParserTest, LetWarnsAndTheStatementAfterItCompiles)
{
    const auto [log, items] = CompileBody("let %a = 1");
    EXPECT_EQ(log, "LINE 1 COLUMN 10: WARNING: Unknown command let ignored\n"
                   "LINE 1 COLUMN 19: Compilation successful. Parsed 1 boxes and 0 commands.\n");
    EXPECT_EQ(items, "assign(%a=1) end");
}

struct ErrorCase
{
    const char* body;
    const char* log;   // column 7 is the first byte of the body
    const char* items; // what was appended before the stop
};

TEST(CommandParserTest, ErrorsStopWithTheirMessage)
{
    const ErrorCase cases[] = {
        {"fadeout(1, 2)", "LINE 1 COLUMN 16: fadeout expects only a single parameter\n", ""},
        // Other commands append their item and leave the comma to the sequence.
        {"fadein(1, 2)", "LINE 1 COLUMN 15: Unexpected token\n", "fadein(1)"},
        {"sqr(4, 5)", "LINE 1 COLUMN 12: Unexpected token\n", "sqr(4)"},
        {"own(1)", "LINE 1 COLUMN 10: Unexpected token\n", "own"},
        {"spawn(1)", "LINE 1 COLUMN 12: Unexpected token\n", "spawn(\"[spawn]\")"},
        {"sqr 4", "LINE 1 COLUMN 10: Expected '('\n", ""},
        {"sqr()", "LINE 1 COLUMN 11: (E1) Expected a numeric constant\n", ""},
        {"vol(1 2)", "LINE 1 COLUMN 12: Expected ')' or ','\n", ""},
        {"print %a", "LINE 1 COLUMN 12: Expected '('", ""},
        {"push(1 2)", "LINE 1 COLUMN 13: Expected ')'", ""},
        {"print()",
         "LINE 1 COLUMN 13: A variable, a numeric constant, '(', or '?' expected here.\n", ""},
        {"pop(5)", "LINE 1 COLUMN 13: Variable name expected\n", ""},
        {"pop(abc)", "LINE 1 COLUMN 15: Variable name expected\n", ""},
        {"pop(%a, %b)", "LINE 1 COLUMN 13: Unexpected token\n", "pop(%a)"},
        {"%a 5", "LINE 1 COLUMN 9: Expected '='", ""},
        {"%a = )",
         "LINE 1 COLUMN 11: A variable, a numeric constant, '(', or '?' expected here.\n"
         "LINE 1 COLUMN 11: Couldn't parse the expression",
         ""},
        {"%a = \"x\"",
         "LINE 1 COLUMN 11: A variable, a numeric constant, '(', or '?' expected "
         "here.\nLINE 1 COLUMN 11: Couldn't parse the expression",
         ""},
    };
    for (const ErrorCase& c : cases)
    {
        const auto [log, items] = CompileBody(c.body);
        EXPECT_EQ(log, c.log) << c.body;
        EXPECT_EQ(items, c.items) << c.body;
    }
}
} // namespace
