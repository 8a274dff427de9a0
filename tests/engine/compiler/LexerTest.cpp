/*
 * Exercises the lexer's reading functions in statement, expression and blockquote modes. Lex
 * drives ReadToken from the start of a script until the end, a failed scan or TOKEN_END, recording
 * each token's type, text and end offset. The parameterised suite compares that list with a table
 * of cases and runs one named test per case. The plain tests cover ScanToken, the peek helpers,
 * SkipToken's line and column counting through COMPILE_LOG, ScanNoteName and BlockquoteLevel,
 * including their answers for a null position or a bad variable.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "compiler/CompileLog.h"
#include "compiler/Lexer.h"

namespace
{

// One token as ReadToken gives it, with the offset of the returned position
// (-1 when the scan failed).
struct LEXED
{
    // Kept as int so that enum token types compare and print as plain numbers.
    int type;
    std::string text;
    // Byte offset from the script start of the position ReadToken returned, or -1 when it returned
    // null.
    long end;

    bool operator==(const LEXED& other) const
    {
        return type == other.type && text == other.text && end == other.end;
    }
};

// gtest finds this overload by argument-dependent lookup and uses it to print a LEXED readably in
// failure messages.
void PrintTo(const LEXED& token, std::ostream* out)
{
    *out << "{type " << token.type << ", \"" << token.text << "\", end " << token.end << "}";
}

// Reads tokens with a fresh token each time until the end, a failed scan or
// a TOKEN_END.
std::vector<LEXED> Lex(const std::string& script, LEX_MODE mode)
{
    std::vector<LEXED> tokens;
    const char* position = script.c_str();
    for (;;)
    {
        // Declared inside the loop because textless tokens keep whatever text the token held. A
        // reused token would carry the previous text and break the empty-text expectations.
        SCRIPT_TOKEN token;
        const char* next = ReadToken(position, token, mode);
        tokens.push_back({token.type, token.text, next ? next - script.c_str() : -1});
        // Stops after recording the failing or final token, so every list ends with either a -1
        // end or TOKEN_END. A name or number that runs into the end of the text is never returned
        // itself; only TOKEN_END at its end is.
        if (next == nullptr || token.type == TOKEN_END)
            return tokens;
        position = next;
    }
}

struct LEX_CASE
{
    // Becomes the test name through the INSTANTIATE_TEST_SUITE_P lambda, so each one must be a
    // unique identifier.
    const char* name;
    std::string script;
    LEX_MODE mode;
    std::vector<LEXED> expected;
};

class LexerTokens : public testing::TestWithParam<LEX_CASE>
{
};

TEST_P(LexerTokens, ReadsTypesTextsAndPositions)
{
    EXPECT_EQ(Lex(GetParam().script, GetParam().mode), GetParam().expected);
}

// Note numbers are 12 × (octave + 1) + semitone, with # adding one and b taking one away. C4 gives
// 60, a1 gives 12 × 2 + 9 = 33, Cb0 gives 12 − 1 = 11 and B#9 gives 120 + 11 + 1 = 132. Only one
// octave digit is read, so C10 is 24 followed by the number 0. A note needs its digit, so bb, G#
// and Cb stay names. C4 after a comment line, or in blockquote mode, is not read as a note.
const LEX_CASE kLexCases[] = {
    // Note names: upper case is the note number, lower case a note; one
    // octave digit; the byte after it does not matter.
    {"UpperNote", "C4 ", LEX_STATEMENT, {{TOKEN_NUMBER, "60", 2}, {TOKEN_END, "", 3}}},
    {"LowerNote",
     "c4 a1 ",
     LEX_STATEMENT,
     {{TOKEN_NOTE, "60", 2}, {TOKEN_NOTE, "33", 5}, {TOKEN_END, "", 6}}},
    {"AccidentalsAndRange",
     "F#4 Eb4 B#3 A4 Cb0 B#9 ",
     LEX_STATEMENT,
     {{TOKEN_NUMBER, "66", 3},
      {TOKEN_NUMBER, "63", 7},
      {TOKEN_NUMBER, "60", 11},
      {TOKEN_NUMBER, "69", 14},
      {TOKEN_NUMBER, "11", 18},
      {TOKEN_NUMBER, "132", 22},
      {TOKEN_END, "", 23}}},
    {"OneOctaveDigit",
     "C10 ",
     LEX_STATEMENT,
     {{TOKEN_NUMBER, "24", 2}, {TOKEN_NUMBER, "0", 3}, {TOKEN_END, "", 4}}},
    {"NoteThenName",
     "C4x ",
     LEX_STATEMENT,
     {{TOKEN_NUMBER, "60", 2}, {TOKEN_IDENTIFIER, "x", 3}, {TOKEN_END, "", 4}}},
    {"NoteAtEndOfText", "c4", LEX_EXPRESSION, {{TOKEN_NOTE, "60", 2}, {TOKEN_END, "", 2}}},
    {"NotNotes",
     "bb G# Cb bass ",
     LEX_STATEMENT,
     {{TOKEN_IDENTIFIER, "bb", 2},
      {TOKEN_IDENTIFIER, "G#", 5},
      {TOKEN_IDENTIFIER, "Cb", 8},
      {TOKEN_IDENTIFIER, "bass", 13},
      {TOKEN_END, "", 14}}},
    {"NoNoteAfterComment",
     "// x\nC4 ",
     LEX_STATEMENT,
     {{TOKEN_IDENTIFIER, "C4", 7}, {TOKEN_END, "", 8}}},
    {"NoNoteInBlockquote",
     "C4",
     LEX_BLOCKQUOTE,
     {{TOKEN_IDENTIFIER, "C", 1}, {TOKEN_LEVEL, "4", 2}, {TOKEN_END, "", 2}}},

    // Numbers and names.
    {"Numbers",
     ". .25 1.2.3 ",
     LEX_STATEMENT,
     {{TOKEN_IDENTIFIER, ".", 1},
      {TOKEN_NUMBER, ".25", 5},
      {TOKEN_NUMBER, "1.2.3", 11},
      {TOKEN_END, "", 12}}},
    {"NameBytes",
     "a_1#b x@y ",
     LEX_STATEMENT,
     {{TOKEN_IDENTIFIER, "a_1#b", 5},
      {TOKEN_IDENTIFIER, "x", 7},
      {TOKEN_IDENTIFIER, "@y", 9},
      {TOKEN_END, "", 10}}},
    {"NameRunsIntoEnd", "abc", LEX_STATEMENT, {{TOKEN_END, "", 3}}},
    {"NameFollowedByBlank",
     "abc ",
     LEX_STATEMENT,
     {{TOKEN_IDENTIFIER, "abc", 3}, {TOKEN_END, "", 4}}},
    {"NumberRunsIntoEnd", "12", LEX_EXPRESSION, {{TOKEN_END, "", 2}}},
    {"AtAndUnderscoreInStatements",
     "@loop @release @440 _x ",
     LEX_STATEMENT,
     {{TOKEN_LABEL, "loop", 5},
      {TOKEN_LABEL, "release", 14},
      {TOKEN_IDENTIFIER, "@440", 19},
      {TOKEN_IDENTIFIER, "_x", 22},
      {TOKEN_END, "", 23}}},
    {"AtAndUnderscoreInExpressions",
     "@loop _x ",
     LEX_EXPRESSION,
     {{TOKEN_AT, "@", 1},
      {TOKEN_IDENTIFIER, "loop", 5},
      {TOKEN_UNDERSCORE, "", 7},
      {TOKEN_IDENTIFIER, "x", 8},
      {TOKEN_END, "", 9}}},
    {"Keywords",
     "sin2pi maxinst dur sqr global vol2 Vol ",
     LEX_STATEMENT,
     {{TOKEN_MATH_FUNCTION, "sin2pi", 6},
      {TOKEN_BOX_PROPERTY, "maxinst", 14},
      {TOKEN_CONDITION, "dur", 18},
      {TOKEN_COMMAND, "sqr", 22},
      {TOKEN_GLOBAL_COMMAND, "global", 29},
      {TOKEN_IDENTIFIER, "vol2", 34},
      {TOKEN_IDENTIFIER, "Vol", 38},
      {TOKEN_END, "", 39}}},

    // Variables.
    {"Variables",
     "%a %_ %9 %Z ",
     LEX_EXPRESSION,
     {{TOKEN_VARIABLE, "%a", 2},
      {TOKEN_VARIABLE, "%_", 5},
      {TOKEN_VARIABLE, "%9", 8},
      {TOKEN_VARIABLE, "%Z", 11},
      {TOKEN_END, "", 12}}},
    {"BadVariable", "%$", LEX_STATEMENT, {{TOKEN_VARIABLE, "%", -1}}},
    {"PercentAtEnd", "%", LEX_EXPRESSION, {{TOKEN_END, "", 1}}},

    // Strings.
    {"StringEscapes",
     R"("a\"b\\c\n" )",
     LEX_STATEMENT,
     {{TOKEN_STRING, "a\"b\\cn", 11}, {TOKEN_END, "", 12}}},
    {"StringKeepsBlanksAndComments",
     "\" x\t// y\xC3\xA9\" ",
     LEX_STATEMENT,
     {{TOKEN_STRING, " x\t// y\xC3\xA9", 11}, {TOKEN_END, "", 12}}},
    {"UnclosedString", "\"abc", LEX_STATEMENT, {{TOKEN_END, "", 4}}},
    {"StringEndingInBackslash", "\"ab\\", LEX_STATEMENT, {{TOKEN_END, "", 4}}},

    // Backslashes.
    {"Backslashes",
     "\\\\ \\x ",
     LEX_EXPRESSION,
     {{TOKEN_DOUBLE_BACKSLASH, "", 2},
      {TOKEN_BACKSLASH, "", 4},
      {TOKEN_IDENTIFIER, "x", 5},
      {TOKEN_END, "", 6}}},
    {"BackslashAtEnd", "\\", LEX_EXPRESSION, {{TOKEN_END, "", 1}}},

    // Punctuation in both plain modes.
    {"PunctuationWithoutText",
     "{}=:[]()+*,?/`",
     LEX_STATEMENT,
     {{TOKEN_OPEN_BRACE, "", 1},
      {TOKEN_CLOSE_BRACE, "", 2},
      {TOKEN_EQUALS, "", 3},
      {TOKEN_COLON, "", 4},
      {TOKEN_OPEN_BRACKET, "", 5},
      {TOKEN_CLOSE_BRACKET, "", 6},
      {TOKEN_OPEN_PAREN, "", 7},
      {TOKEN_CLOSE_PAREN, "", 8},
      {TOKEN_PLUS, "", 9},
      {TOKEN_STAR, "", 10},
      {TOKEN_COMMA, "", 11},
      {TOKEN_QUESTION, "", 12},
      {TOKEN_SLASH, "", 13},
      {TOKEN_BACKQUOTE, "", 14},
      {TOKEN_END, "", 14}}},
    {"PunctuationWithText",
     "-~!#",
     LEX_EXPRESSION,
     {{TOKEN_MINUS, "-", 1},
      {TOKEN_TILDE, "~", 2},
      {TOKEN_EXCLAMATION, "!", 3},
      {TOKEN_HASH, "#", 4},
      {TOKEN_END, "", 4}}},
    {"InvalidBytes",
     "$&';<>^|\x7F",
     LEX_STATEMENT,
     {{TOKEN_INVALID, "$", 1},
      {TOKEN_INVALID, "&", 2},
      {TOKEN_INVALID, "'", 3},
      {TOKEN_INVALID, ";", 4},
      {TOKEN_INVALID, "<", 5},
      {TOKEN_INVALID, ">", 6},
      {TOKEN_INVALID, "^", 7},
      {TOKEN_INVALID, "|", 8},
      {TOKEN_INVALID, "\x7F", 9},
      {TOKEN_END, "", 9}}},
    {"HighBytesAreBlanks",
     "ab\x80\xFF"
     "cd ",
     LEX_STATEMENT,
     {{TOKEN_IDENTIFIER, "ab", 2}, {TOKEN_IDENTIFIER, "cd", 6}, {TOKEN_END, "", 7}}},

    // Line ends and comments.
    {"LineEndsInExpressions",
     "1\r\n2 ",
     LEX_EXPRESSION,
     {{TOKEN_NUMBER, "1", 1},
      {TOKEN_NEWLINE, "", 2},
      {TOKEN_NEWLINE, "", 3},
      {TOKEN_NUMBER, "2", 4},
      {TOKEN_END, "", 5}}},
    {"LineEndsInStatements",
     "1\r\n2 ",
     LEX_STATEMENT,
     {{TOKEN_NUMBER, "1", 1}, {TOKEN_NUMBER, "2", 4}, {TOKEN_END, "", 5}}},
    {"CommentSwallowsLineEnds",
     "+ // c\r\n\n\t2 ",
     LEX_EXPRESSION,
     {{TOKEN_PLUS, "", 1}, {TOKEN_NUMBER, "2", 11}, {TOKEN_END, "", 12}}},
    {"OpenComment", "// x", LEX_EXPRESSION, {{TOKEN_END, "", 4}}},
    {"SingleSlash",
     "/ 2 ",
     LEX_EXPRESSION,
     {{TOKEN_SLASH, "", 1}, {TOKEN_NUMBER, "2", 3}, {TOKEN_END, "", 4}}},

    // Blockquotes: one byte per token; an unknown byte ends the scan on it.
    {"BlockquoteBytes",
     "_-05?a.:",
     LEX_BLOCKQUOTE,
     {{TOKEN_LEVEL, "1", 1},
      {TOKEN_LEVEL, "9", 2},
      {TOKEN_LEVEL, "5", 3},
      {TOKEN_LEVEL, "5", 4},
      {TOKEN_QUESTION, "?", 5},
      {TOKEN_IDENTIFIER, "a", 6},
      {TOKEN_IDENTIFIER, ".", 7},
      {TOKEN_END, "", 7}}},
    {"BlockquoteLettersDoNotJoin",
     "ab",
     LEX_BLOCKQUOTE,
     {{TOKEN_IDENTIFIER, "a", 1}, {TOKEN_IDENTIFIER, "b", 2}, {TOKEN_END, "", 2}}},
    {"BlockquoteLineEndsAndComments",
     "1\r\n// x\n 9 /`",
     LEX_BLOCKQUOTE,
     {{TOKEN_LEVEL, "1", 1},
      {TOKEN_LEVEL, "9", 10},
      {TOKEN_SLASH, "", 12},
      {TOKEN_BACKQUOTE, "", 13},
      {TOKEN_END, "", 13}}},
    {"BlockquoteUnknownByteAfterBlanks", "  :", LEX_BLOCKQUOTE, {{TOKEN_END, "", 2}}},
};

INSTANTIATE_TEST_SUITE_P(Lexer, LexerTokens, testing::ValuesIn(kLexCases),
                         [](const testing::TestParamInfo<LEX_CASE>& lexCase)
                         { return std::string(lexCase.param.name); });

TEST(Lexer, NullPositionIsHandedThrough)
{
    SCRIPT_TOKEN token;
    // A null position comes back null with the token marked TOKEN_INVALID, and SkipToken reports
    // failure; its log pointer may be null in this call.
    EXPECT_EQ(ScanToken(nullptr, token, LEX_STATEMENT), nullptr);
    EXPECT_EQ(token.type, TOKEN_INVALID);
    EXPECT_EQ(ReadToken(nullptr, token, LEX_EXPRESSION), nullptr);
    const char* cursor = nullptr;
    EXPECT_FALSE(SkipToken(&cursor, nullptr, LEX_STATEMENT));
}

TEST(Lexer, ScanTokenLeavesKeywordsAsIdentifiers)
{
    SCRIPT_TOKEN token;
    // ScanToken gives the raw identifier with its @ kept. Turning @loop into a label with the text
    // "loop" is done by ReadToken, as the AtAndUnderscoreInStatements case shows.
    ScanToken("@loop ", token, LEX_STATEMENT);
    EXPECT_EQ(token.type, TOKEN_IDENTIFIER);
    EXPECT_EQ(token.text, "@loop");
}

// Parsers reuse tokens; a token kind without text must not clobber the text.
TEST(Lexer, TextlessTokensKeepThePreviousText)
{
    SCRIPT_TOKEN token;
    token.text = "kept";
    // '(' carries no text, so the token keeps "kept". At "abc" the name runs into the end,
    // TOKEN_END is returned, and the text is still untouched.
    ScanToken(" ( ", token, LEX_STATEMENT);
    EXPECT_EQ(token.type, TOKEN_OPEN_PAREN);
    EXPECT_EQ(token.text, "kept");
    ScanToken("abc", token, LEX_STATEMENT);
    EXPECT_EQ(token.type, TOKEN_END);
    EXPECT_EQ(token.text, "kept");
}

TEST(Lexer, ScanNoteNameWithoutNoteLeavesPositionAndText)
{
    const char* text = "bass";
    SCRIPT_TOKEN token;
    token.type = TOKEN_NUMBER;
    token.text = "kept";
    // With no note the same pointer comes back, the type becomes 0 over the earlier TOKEN_NUMBER,
    // and the text is left alone, so a caller can compare the returned pointer with its own.
    EXPECT_EQ(ScanNoteName(text, token), text);
    EXPECT_EQ(token.type, 0);
    EXPECT_EQ(token.text, "kept");
}

TEST(Lexer, PeekDoesNotConsume)
{
    const char* text = " @loop ";
    // All four peeks share one pointer, so none of them moved it. The text compared is
    // ReadToken's, the label "loop" without its @, and it must match as a whole word.
    EXPECT_TRUE(PeekTokenIs(text, LEX_STATEMENT, TOKEN_LABEL));
    EXPECT_TRUE(PeekTokenTextIs(text, LEX_STATEMENT, "loop"));
    EXPECT_FALSE(PeekTokenTextIs(text, LEX_STATEMENT, "@loop"));
    EXPECT_FALSE(PeekTokenTextIs(text, LEX_STATEMENT, "loo"));
    // In expression mode the same text starts with TOKEN_AT, so the mode passed to a peek decides
    // its answer.
    EXPECT_TRUE(PeekTokenIs(text, LEX_EXPRESSION, TOKEN_AT));
    // A fresh scratch token: punctuation has the empty text.
    EXPECT_TRUE(PeekTokenTextIs("( ", LEX_STATEMENT, ""));
}

// A bad variable still reports its type although the scan fails: parsers
// that only peek at the type must check the position of the read.
TEST(Lexer, BadVariablePeeksAsVariableButFailsToRead)
{
    EXPECT_TRUE(PeekTokenIs("%$", LEX_EXPRESSION, TOKEN_VARIABLE));
    const char* cursor = "%$";
    COMPILE_LOG log;
    EXPECT_FALSE(SkipToken(&cursor, &log, LEX_EXPRESSION));
    EXPECT_EQ(cursor, nullptr);
    EXPECT_EQ(log.line, 0);
    EXPECT_EQ(log.column, 0);
}

struct SKIP_CASE
{
    std::string script;
    LEX_MODE mode;
    // How many SkipToken calls to make, the cursor offset expected after them, and the 0-based
    // line and column the log must hold.
    int skips;
    long end;
    int line;
    int column;
};

// Columns count bytes (tabs and high bytes too); CR counts nothing; LF starts
// a new line. Blanks and comments before a token count with it.
TEST(Lexer, SkipTokenCountsLinesAndColumns)
{
    const SKIP_CASE cases[] = {
        {"  \r\nab ", LEX_STATEMENT, 1, 6, 1, 2},
        {"\t\x80x ", LEX_STATEMENT, 1, 3, 0, 3},
        {"\xC3\xA9 x ", LEX_STATEMENT, 1, 4, 0, 4},
        {"1\r\n", LEX_EXPRESSION, 2, 2, 0, 1},
        {"1\r\n", LEX_EXPRESSION, 3, 3, 1, 0},
        {"// c\r\n\r\n  ab ", LEX_STATEMENT, 1, 12, 2, 4},
        {"ab  ", LEX_STATEMENT, 2, 4, 0, 4},     // the end: blanks counted, cursor on the NUL
        {"ab  ", LEX_STATEMENT, 3, 4, 0, 4},     // and it stays there
        {" 5:", LEX_BLOCKQUOTE, 2, 2, 0, 2},     // a byte of no blockquote token stays
        {"x\ny\nz ", LEX_STATEMENT, 3, 5, 2, 1}, // each token counts from the last
    };
    for (const SKIP_CASE& c : cases)
    {
        // Failures name the escaped script, since one test runs every case.
        SCOPED_TRACE(testing::PrintToString(c.script));
        COMPILE_LOG log;
        const char* cursor = c.script.c_str();
        // A failed skip aborts the test rather than going on with a null cursor.
        for (int i = 0; i < c.skips; ++i)
            ASSERT_TRUE(SkipToken(&cursor, &log, c.mode));
        EXPECT_EQ(cursor - c.script.c_str(), c.end);
        EXPECT_EQ(log.line, c.line);
        EXPECT_EQ(log.column, c.column);
    }
}

TEST(Lexer, BlockquoteLevel)
{
    // Digits map linearly from 1 → −1 to 9 → 1 as (d − 5) / 4, so 3 gives −0.5 and 8 gives 0.75.
    // The digit 0, any other byte and the empty text give 0. The blockquote lexer turns the byte 0
    // into level "5", which is also 0.
    EXPECT_FLOAT_EQ(BlockquoteLevel("1"), -1.0f);
    EXPECT_FLOAT_EQ(BlockquoteLevel("3"), -0.5f);
    EXPECT_FLOAT_EQ(BlockquoteLevel("5"), 0.0f);
    EXPECT_FLOAT_EQ(BlockquoteLevel("8"), 0.75f);
    EXPECT_FLOAT_EQ(BlockquoteLevel("9"), 1.0f);
    EXPECT_FLOAT_EQ(BlockquoteLevel("0"), 0.0f);
    EXPECT_FLOAT_EQ(BlockquoteLevel("x"), 0.0f);
    EXPECT_FLOAT_EQ(BlockquoteLevel(""), 0.0f);
}

} // namespace
