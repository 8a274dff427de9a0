// The compile runs on the host's audio thread, whose stack may be small:
// nesting limits stop every recursion of the compiler before the stack
// does, whatever the script's length or shape.

#include <gtest/gtest.h>

#include <string>

#include "support/EngineHarness.h"
#include "support/RepeatText.h"
#include "support/SmallStack.h"

namespace
{
const char* const kBoxesTooDeep = "Boxes nested too deeply.\n";
const char* const kExpressionTooDeep = "Expression nested too deeply.\n";

// b's own sequence and `levels` anonymous boxes inside it, with `inner` at the bottom.
std::string NestedBoxes(int levels, const std::string& inner)
{
    return "b = " + Repeat("{ ", levels + 1) + inner + Repeat(" }", levels + 1);
}
// b calls a box that calls the next, `length` boxes deep.
std::string CallChain(int length)
{
    // Letters only: a letter with digits would read as a note name.
    const auto name = [](int i)
    {
        std::string text = "z";
        for (; i > 0; i /= 26)
            text += static_cast<char>('a' + i % 26);
        return text;
    };
    std::string script = name(0) + " = { `9` }\n";
    for (int i = 1; i < length; ++i)
        script += name(i) + " = { " + name(i - 1) + " }\n";
    return script + "b = { " + name(length - 1) + " }";
}
} // namespace

TEST(CompilerStack, AnonymousBoxesNestAtMost64Deep)
{
    CEngineHarness h("a = { @loop `9` }");
    const int32_t voice = h.Start("a");
    h.CompileOk(NestedBoxes(64, "`9`"));
    EXPECT_EQ(h.Compile("c = { }\n" + NestedBoxes(65, "`9`")),
              "LINE 2 COLUMN 134: Boxes nested too deeply.\n");
    EXPECT_NE(h.Box("c"), nullptr) << "what was built before the error stays";
    EXPECT_EQ(h.Render(2), Repeated(1.0f, 2)) << "the playing voice plays on";
    EXPECT_TRUE(h.HasVoice(voice));
}

TEST(CompilerStack, AnyScriptCompilesPlaysAndRecompilesOnA1MegabyteStack)
{
    const std::string deepExpression =
        Repeat("\\\\ 1 + 2 * -sin2pi(", 256) + "0.25" + Repeat(")", 256);
    const struct
    {
        const char* name;
        std::string script;
        const char* message; // found in the log
    } cases[] = {
        // The deepest of both kinds together.
        {"boxes and expression at their limits", NestedBoxes(64, "%a = " + deepExpression),
         "Compilation successful"},
        // Voices render 12 levels of boxes: the expression is evaluated there.
        {"the deepest expression in the deepest box that plays",
         NestedBoxes(11, "%a = " + deepExpression + " out(%a)"), "Compilation successful"},
        {"boxes", NestedBoxes(100000, ""), kBoxesTooDeep},
        {"boxes opened by conditions", "b = { " + Repeat("dur(1) if(1) { ", 100000), kBoxesTooDeep},
        {"boxes over a deep expression", NestedBoxes(100, "%a = " + deepExpression), kBoxesTooDeep},
        {"parentheses", "b = { %a = " + Repeat("(", 100000) + "1 }", kExpressionTooDeep},
        {"parentheses in the deepest boxes", NestedBoxes(64, "%a = " + Repeat("-(", 100000) + "1"),
         kExpressionTooDeep},
        {"functions", "b = { print(" + Repeat("nper(sin2pi(", 50000) + "1) }", kExpressionTooDeep},
        {"wraps", "b = { push(" + Repeat("\\\\(", 100000) + "1) }", kExpressionTooDeep},
        {"unary chain", "b = { %a = " + Repeat("-", 100000) + "1 }", "A variable"},
        {"long sum", "b = { %a = " + Repeat("1 + ", 100000) + "1 out(%a) }",
         "Compilation successful"},
        {"long sequence", "b = { " + Repeat("sqr(4) ", 100000) + "}", "Compilation successful"},
        {"long blockquote", "b = { `" + Repeat("19", 100000) + "` }", "Compilation successful"},
        {"many boxes in a row", "b = { " + Repeat("{ `9` } ", 20000) + "}",
         "Compilation successful"},
        {"many named boxes", Repeat("b = { `9` }\n", 20000), "Compilation successful"},
        // Calls of named boxes nest only when they play, up to the render depth.
        {"a long chain of calls", CallChain(1000), "Compilation successful"},
    };
    for (const auto& c : cases)
    {
        RunOnSmallStack(
            [&c]
            {
                // Traces belong to the thread that sets them.
                SCOPED_TRACE(c.name);
                CEngineHarness h;
                const std::string log = h.Compile(c.script);
                EXPECT_NE(log.find(c.message), std::string::npos) << log;
                h.Start("b");
                h.Render(4);
                // A redefinition frees the old boxes while the voice still plays.
                EXPECT_EQ(h.Compile(c.script), log);
                h.Render(4);
            },
            1024 * 1024);
    }
}
