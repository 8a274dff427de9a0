// Box headers and parameter lists: the forms they accept, the values
// parameters fold to, where each stops, and their messages.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "compiler/BoxParser.h"
#include "Engine.h"
#include "compiler/Lexer.h"
#include "support/TextParse.h"

namespace
{

// Sample rate every engine here is built with; the ~, ! and @ values below fold against it.
constexpr int kRate = 48000;

// Expected BOX_HEADER fields for one text; parameters keep their text form, and rest is what the
// cursor must point at after the header.
struct HeaderCase
{
    const char* text;
    const char* name;
    std::vector<std::string> parameters;
    bool shown;
    int32_t maxInstances;
    bool kill;
    const char* group;
    const char* rest; // the text at the returned position
};

TEST(BoxHeaderTest, Forms)
{
    // maxinst(2.9) truncates to 2, a string reads its leading digits as 3, a variable gives 0, and
    // 99999999999 clamps to INT32_MAX as number or string; the last group(...) wins, and a number
    // or a variable there gives _error.
    const HeaderCase cases[] = {
        {"note:%d:%m = {", "note", {"%d", "%m"}, false, -1, false, "", " = {"},
        {"[note:%d:%m] = {", "note", {"%d", "%m"}, false, -1, false, "", " = {"},
        {"note* = {", "note", {}, true, -1, false, "", " = {"},
        // Note names: lower case as "#" and its number, upper case as its number.
        {"n: abc: 5: %v: c4: C4: 1.5 x",
         "n",
         {"abc", "5", "%v", "#60", "60", "1.5"},
         false,
         -1,
         false,
         "",
         " x"},
        // Line ends are blanks; the header ends at the first token after a
        // parameter that is no ':'.
        {"note\n: 2\n: E4 E4", "note", {"2", "64"}, false, -1, false, "", " E4"},
        {"n maxinst(4) =", "n", {}, false, 4, false, "", " ="},
        {"n maxinst(4, 1) =", "n", {}, false, 4, true, "", " ="},
        {"n maxinst(4, 0) =", "n", {}, false, 4, false, "", " ="},
        // A later maxinst overwrites the limit but never clears the kill mark.
        {"n maxinst(4, 1) maxinst(2, 0) =", "n", {}, false, 2, true, "", " ="},
        {"n maxinst(2.9) =", "n", {}, false, 2, false, "", " ="},
        {"n maxinst(\"3x\") =", "n", {}, false, 3, false, "", " ="},
        {"n maxinst(%v) =", "n", {}, false, 0, false, "", " ="},
        {"n maxinst(99999999999) =", "n", {}, false, INT32_MAX, false, "", " ="},
        {"n maxinst(\"99999999999\") =", "n", {}, false, INT32_MAX, false, "", " ="},
        {"n group(drums) =", "n", {}, false, -1, false, "drums", " ="},
        {"n group(\"hats\") group(toms) =", "n", {}, false, -1, false, "toms", " ="},
        {"n group(5) =", "n", {}, false, -1, false, "_error", " ="},
        {"n group(%g) =", "n", {}, false, -1, false, "_error", " ="},
        {"[n* : %a group(g) maxinst(2)] =", "n", {"%a"}, true, 2, false, "g", " ="},
        // Parameters come before the properties.
        {"n maxinst(3) : 2", "n", {}, false, 3, false, "", " : 2"},
    };
    // One engine serves all cases; each case reads its own text through a new TEXT_PARSE.
    CEngine engine(kRate);
    for (const HeaderCase& c : cases)
    {
        TEXT_PARSE parse(engine, c.text);
        BOX_HEADER header;
        // On failure the parse log is streamed to show why.
        ASSERT_TRUE(ParseBoxHeader(parse.context, header)) << c.text << "\n" << parse.log.text;
        EXPECT_EQ(header.name, c.name) << c.text;
        EXPECT_EQ(header.parameters, c.parameters) << c.text;
        EXPECT_EQ(header.shownInPanel, c.shown) << c.text;
        EXPECT_EQ(header.maxInstances, c.maxInstances) << c.text;
        EXPECT_EQ(header.killOverLimit, c.kill) << c.text;
        EXPECT_EQ(header.groupName, c.group) << c.text;
        // The cursor stops right after the header, at the expected rest.
        EXPECT_STREQ(parse.context.cursor, c.rest) << c.text;
        EXPECT_EQ(parse.log.text, "") << c.text;
    }
}

struct ErrorCase
{
    const char* text;
    const char* log;
};

TEST(BoxHeaderTest, Messages)
{
    // Numbers, note names and command names such as sqr are refused as box names with the bracket
    // message even without a '['; after ':' a string, a negative number or a bad variable is
    // refused.
    const ErrorCase cases[] = {
        {"[5]", "LINE 1 COLUMN 2: A box name expected after '['\n"},
        {"5 = {", "LINE 1 COLUMN 1: A box name expected after '['\n"},
        {"C4 = {", "LINE 1 COLUMN 1: A box name expected after '['\n"},
        {"sqr = {", "LINE 1 COLUMN 1: A box name expected after '['\n"},
        {"[%$", "LINE 1 COLUMN 2: A box name expected after '['\n"},
        {"n: = {", "LINE 1 COLUMN 3: Expected an identifier or a numeric constant after ':'\n"},
        {"n: \"s\" =", "LINE 1 COLUMN 3: Expected an identifier or a numeric constant after ':'\n"},
        {"n: -5 =", "LINE 1 COLUMN 3: Expected an identifier or a numeric constant after ':'\n"},
        {"n:%$ =", "LINE 1 COLUMN 3: Expected an identifier or a numeric constant after ':'\n"},
        // A failing property parameter shows its own message first; the
        // header's messages end without a line feed.
        {"n maxinst() =", "LINE 1 COLUMN 11: (E1) Expected a numeric constant\n"
                          "LINE 1 COLUMN 11: Error parsing maxinst parameter"},
        {"n maxinst 1 =",
         "LINE 1 COLUMN 10: Expected '('\nLINE 1 COLUMN 10: Error parsing maxinst parameter"},
        {"n maxinst(1, ) =", "LINE 1 COLUMN 13: (E1) Expected a numeric constant\n"
                             "LINE 1 COLUMN 13: Error parsing the second maxinst parameter"},
        {"n group() =", "LINE 1 COLUMN 9: (E1) Expected a numeric constant\n"
                        "LINE 1 COLUMN 9: Error parsing group parameter"},
        {"n group(a, b) =", "LINE 1 COLUMN 10: group takes only a single parameter"},
        {"[n =", "LINE 1 COLUMN 3: Expected ']'\n"},
        {"[n maxinst(2) =", "LINE 1 COLUMN 14: Expected ']'\n"},
    };
    CEngine engine(kRate);
    for (const ErrorCase& c : cases)
    {
        TEXT_PARSE parse(engine, c.text);
        BOX_HEADER header;
        // Anything printed to standard output during the failing parse is captured and dropped,
        // keeping it out of the test output.
        testing::internal::CaptureStdout();
        EXPECT_FALSE(ParseBoxHeader(parse.context, header)) << c.text;
        testing::internal::GetCapturedStdout();
        // A failing parse leaves the cursor null.
        EXPECT_EQ(parse.context.cursor, nullptr) << c.text;
        EXPECT_EQ(parse.log.text, c.log) << c.text;
    }
}

// One parameter and what it folds to; number carries either the float or the integer payload, and
// parameterText the form ParseParameter writes back.
struct ValueCase
{
    const char* text;
    int32_t kind;
    int32_t unit;
    double number; // float or integer payload
    const char* string;
    const char* parameterText;
};

TEST(BoxHeaderTest, ParameterValues)
{
    // ~1 gives 48000, the rate, and ~0.1 gives 4800; !0.5 gives 12000, a quarter of the rate; @440
    // gives 109, 48000 / 440 with the fraction dropped; c4 and #C4 both give 183 while C4 alone
    // stays the float 60; 1.2.3 reads as 1.2 but keeps its whole text; -abc stays the string abc
    // with text -abc.
    const ValueCase cases[] = {
        {"(~1)", VALUE_INTEGER, UNIT_NONE, 48000, nullptr, "~1"},
        {"(~0.1)", VALUE_INTEGER, UNIT_NONE, 4800, nullptr, "~0.1"},
        {"(!0.5)", VALUE_INTEGER, UNIT_NONE, 12000, nullptr, "!0.5"},
        {"(@440)", VALUE_INTEGER, UNIT_NONE, 109, nullptr, "@440"},
        {"(c4)", VALUE_INTEGER, UNIT_NONE, 183, nullptr, "60"},
        {"(#C4)", VALUE_INTEGER, UNIT_NONE, 183, nullptr, "#60"},
        // A lower-case note is a period whatever prefix stands before it.
        {"(~c4)", VALUE_INTEGER, UNIT_NONE, 183, nullptr, "~60"},
        {"(C4)", VALUE_FLOAT, UNIT_NONE, 60, nullptr, "60"},
        {"(-5)", VALUE_FLOAT, UNIT_NONE, -5, nullptr, "-5"},
        {"(1.2.3)", VALUE_FLOAT, UNIT_NONE, 1.2f, nullptr, "1.2.3"},
        {"(abc)", VALUE_STRING, UNIT_NONE, 0, "abc", "abc"},
        {"(\"abc\")", VALUE_STRING, UNIT_NONE, 0, "abc", "abc"},
        {"(-abc)", VALUE_STRING, UNIT_NONE, 0, "abc", "-abc"},
        {"(-%a)", VALUE_VARIABLE, UNIT_NEGATE, 0, nullptr, "-%a"},
        {"(#%n)", VALUE_VARIABLE, UNIT_NOTE, 0, nullptr, "#%n"},
    };
    for (const ValueCase& c : cases)
    {
        // A new engine per case, so each variable case finds its variable in slot 0.
        CEngine engine(kRate);
        TEXT_PARSE parse(engine, c.text);
        SCRIPT_VALUE value;
        bool last = false;
        std::string text;
        // The text pointer is optional; here it receives the parameter as written back, such as c4
        // as 60.
        ASSERT_TRUE(ParseParameter(parse.context, value, last, &text)) << c.text << "\n"
                                                                       << parse.log.text;
        // A one-element list ends at ')', so last is set.
        EXPECT_TRUE(last) << c.text;
        EXPECT_EQ(value.kind, c.kind) << c.text;
        EXPECT_EQ(value.unit, c.unit) << c.text;
        EXPECT_EQ(text, c.parameterText) << c.text;
        switch (c.kind)
        {
        case VALUE_FLOAT:
            EXPECT_EQ(value.floatValue, static_cast<float>(c.number)) << c.text;
            break;
        case VALUE_INTEGER:
            EXPECT_EQ(value.intValue, static_cast<int64_t>(c.number)) << c.text;
            break;
        case VALUE_STRING:
            EXPECT_STREQ(value.GetText(), c.string) << c.text;
            break;
        default: // the first variable the engine meets
            EXPECT_EQ(value.slot, 0) << c.text;
            break;
        }
    }
}

// After the first call last is false and the cursor rests on the comma; the second call takes the
// comma and the ')' and leaves an empty string.
TEST(BoxHeaderTest, ParameterListIsReadOneElementPerCall)
{
    CEngine engine(kRate);
    TEXT_PARSE list(engine, "(1, %q)");
    SCRIPT_VALUE value;
    bool last = true;
    ASSERT_TRUE(ParseParameter(list.context, value, last));
    EXPECT_FALSE(last);
    EXPECT_STREQ(list.context.cursor, ", %q)");

    ASSERT_TRUE(ParseParameter(list.context, value, last));
    EXPECT_TRUE(last);
    EXPECT_STREQ(list.context.cursor, "");
    // Read with the default owner, %q gets a slot in the engine.
    EXPECT_EQ(value.slot, engine.GetSlotIndex('q'));

    // Without an owner a variable is not declared anywhere.
    TEXT_PARSE noOwner(engine, nullptr, "(%z)");
    ASSERT_TRUE(ParseParameter(noOwner.context, value, last));
    EXPECT_EQ(value.kind, VALUE_VARIABLE);
    EXPECT_EQ(engine.GetSlotIndex('z'), -1);
    // Such an unresolved variable value still evaluates, to 0.
    EXPECT_EQ(value.Evaluate(&engine), 0.0f);
}

// Box properties resolve no variables, whatever owner the header is read
// with, and the owner is back for what follows the header.
TEST(BoxHeaderTest, PropertiesLeaveVariablesUnresolved)
{
    // The text holds a box parameter, both properties with variables, and a parameter list after
    // the header.
    CEngine engine(kRate);
    TEXT_PARSE parse(engine, "n:%p maxinst(%m) group(%g) (%a)");
    BOX_HEADER header;
    ASSERT_TRUE(ParseBoxHeader(parse.context, header)) << parse.log.text;
    // None of p, m or g gets a slot while the header is read.
    EXPECT_EQ(engine.GetSlotIndex('m'), -1);
    EXPECT_EQ(engine.GetSlotIndex('g'), -1);
    EXPECT_EQ(engine.GetSlotIndex('p'), -1);

    SCRIPT_VALUE value;
    bool last = false;
    // The list after the header resolves %a, showing the owner is back.
    ASSERT_TRUE(ParseParameter(parse.context, value, last));
    EXPECT_EQ(value.slot, engine.GetSlotIndex('a'));
    EXPECT_NE(engine.GetSlotIndex('a'), -1);
}

TEST(BoxHeaderTest, ParameterMessages)
{
    // (--1) stops at the second minus; command names and bad variables are refused as constants;
    // (1 2) has no separator between its values.
    const ErrorCase cases[] = {
        {"", "LINE 1 COLUMN 1: Expected '('\n"},
        {"x", "LINE 1 COLUMN 1: Expected '('\n"},
        {"()", "LINE 1 COLUMN 2: (E1) Expected a numeric constant\n"},
        {"(--1)", "LINE 1 COLUMN 3: (E1) Expected a numeric constant\n"},
        {"(sqr)", "LINE 1 COLUMN 2: (E1) Expected a numeric constant\n"},
        {"(%$)", "LINE 1 COLUMN 2: (E1) Expected a numeric constant\n"},
        {"(1 2)", "LINE 1 COLUMN 3: Expected ')' or ','\n"},
        // A number that runs into the end of the text is no token.
        {"(1", "LINE 1 COLUMN 2: (E1) Expected a numeric constant\n"},
    };
    CEngine engine(kRate);
    for (const ErrorCase& c : cases)
    {
        TEXT_PARSE parse(engine, c.text);
        SCRIPT_VALUE value;
        bool last = false;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(ParseParameter(parse.context, value, last)) << c.text;
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(parse.context.cursor, nullptr) << c.text;
        EXPECT_EQ(parse.log.text, c.log) << c.text;
    }
}

} // namespace
