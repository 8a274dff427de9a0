// The parse context's helpers: what they read and skip, the messages they
// print, and that once a parse has failed none of them prints or moves.

#include <gtest/gtest.h>

#include "Engine.h"
#include "compiler/ParseContext.h"
#include "support/TextParse.h"

namespace
{

constexpr int kRate = 48000;

TEST(ParseContext, ExpectSkipsOrPrintsTheMessageAsItStands)
{
    CEngine engine(kRate);
    TEXT_PARSE parse(engine, " ( x");
    EXPECT_TRUE(parse.context.Expect(TOKEN_OPEN_PAREN, "unused"));
    EXPECT_STREQ(parse.context.cursor, " x");
    EXPECT_EQ(parse.log.column, 2);

    testing::internal::CaptureStdout();
    EXPECT_FALSE(parse.context.Expect(TOKEN_CLOSE_PAREN, "Expected ')'"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "LINE 1 COLUMN 3: Expected ')'");
    EXPECT_EQ(parse.context.cursor, nullptr);
    EXPECT_EQ(parse.log.text, "LINE 1 COLUMN 3: Expected ')'");
}

// A run of reads is checked once at its end: after the first failure the
// helpers answer false without a word, and the position stays where it was.
TEST(ParseContext, HelpersOnAFailedParseDoNothing)
{
    CEngine engine(kRate);
    TEXT_PARSE parse(engine, "a\nb");
    ASSERT_TRUE(parse.context.Skip());
    EXPECT_FALSE(parse.context.Fail("first\n"));
    EXPECT_FALSE(parse.context.Skip());
    EXPECT_FALSE(parse.context.PeekIs(TOKEN_INVALID));
    EXPECT_EQ(parse.context.Peek(), TOKEN_INVALID);
    EXPECT_FALSE(parse.context.Expect(TOKEN_IDENTIFIER, "second\n"));
    EXPECT_FALSE(parse.context.Fail("third\n"));
    EXPECT_FALSE(parse.context.Ok());
    EXPECT_EQ(parse.log.text, "LINE 1 COLUMN 2: first\n");
    EXPECT_EQ(parse.log.line, 0);
    EXPECT_EQ(parse.log.column, 1);
}

// A '%' that names no variable: a failed read to Peek and to Expect, a
// variable to PeekIs (as PeekTokenIs has it); skipping it stops the parse
// without a message.
TEST(ParseContext, BadVariable)
{
    CEngine engine(kRate);
    TEXT_PARSE expected(engine, "%$");
    SCRIPT_TOKEN token;
    EXPECT_EQ(expected.context.Peek(token), TOKEN_INVALID);
    EXPECT_TRUE(expected.context.PeekIs(TOKEN_VARIABLE));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(expected.context.Expect(TOKEN_VARIABLE, "Variable expected\n"));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(expected.log.text, "LINE 1 COLUMN 1: Variable expected\n");

    TEXT_PARSE skipped(engine, "%$");
    EXPECT_FALSE(skipped.context.Skip());
    EXPECT_EQ(skipped.context.cursor, nullptr);
    EXPECT_EQ(skipped.log.text, "");
}

TEST(ParseContext, ScopedOwnersNestAndRestore)
{
    CEngine engine(kRate);
    TEXT_PARSE parse(engine, "");
    {
        CScopedOwner none(parse.context, nullptr);
        EXPECT_EQ(parse.context.owner, nullptr);
        {
            CScopedOwner inner(parse.context, &engine);
            EXPECT_EQ(parse.context.owner, &engine);
        }
        EXPECT_EQ(parse.context.owner, nullptr);
    }
    EXPECT_EQ(parse.context.owner, &engine);
}

} // namespace
