// Script colouring: how text splits into tokens, and each token kind's colour.

#include "BramboldCodeTokenizer.h"
#include "ProcessorTestSupport.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

using ::testing::ElementsAreArray;

namespace
{
// The style number returned by readNextToken indexes this array, so the names must stay in the
// tokenizer's style order. The scheme test at the end checks the same names in the same order, and
// a style past the last entry would read beyond the array.
const char* const kStyleNames[] = {"Error",        "Normal",   "Comment",   "Variable",
                                   "Global",       "Sequence", "Label",     "Condition",
                                   "MathFunction", "Output",   "Identifier"};

// Each token of the whole text as "text:Style", line breaks shown as \n and \r.
std::vector<std::string> Tokenize(const juce::String& text)
{
    // The text goes into a fresh document so that the iterator and getAllContent both see the same
    // characters, and the iterator's positions index straight into the string taken below.
    juce::CodeDocument document;
    document.replaceAllContent(text);
    CBramboldCodeTokenizer tokenizer;
    // The whole text is taken once, and each token is cut out of it by the iterator's position
    // before and after readNextToken. Positions count characters, so the two-byte UTF-8 letter in
    // the last case is one character.
    const juce::String all = document.getAllContent();
    juce::CodeDocument::Iterator source(document);
    std::vector<std::string> tokens;
    // isEOF is checked before each call because readNextToken at the end of the text returns Error
    // without moving, as the test further down shows. Calling it there would add Error tokens
    // forever.
    while (!source.isEOF())
    {
        const int start = source.getPosition();
        const int style = tokenizer.readNextToken(source);
        // Carriage returns and line feeds are turned into visible \r and \n so the expected lists
        // can spell out line-break tokens. For example, "\r\n" becomes the two tokens "\\r:Normal"
        // and "\\n:Normal".
        const juce::String token =
            all.substring(start, source.getPosition()).replace("\r", "\\r").replace("\n", "\\n");
        // For example, "%a" read as style Variable becomes "%a:Variable".
        tokens.push_back(token.toStdString() + ":" + kStyleNames[style]);
    }
    return tokens;
}

// name gives each generated test its name through CaseName(); text is UTF-8 source text, and
// tokens is the full expected list in order.
struct TOKEN_CASE
{
    const char* name;
    const char* text;
    std::vector<std::string> tokens;
};

class CodeTokenizerTest : public ::testing::TestWithParam<TOKEN_CASE>
{
};
} // namespace

TEST_P(CodeTokenizerTest, SplitsTextIntoStyledTokens)
{
    // fromUTF8 makes the non-ASCII case one letter and not two bytes. ElementsAreArray fails on a
    // missing, extra, merged or reordered token, not only on a wrong style.
    EXPECT_THAT(Tokenize(juce::String::fromUTF8(GetParam().text)),
                ElementsAreArray(GetParam().tokens));
}

// Together the cases pin the precedence between word kinds: output words over sequence words, note
// names over identifiers, and only the two lowercase labels as Label. They also show that comments
// stop before the line break, while backquote blocks run across lines or to the end of the text.
INSTANTIATE_TEST_SUITE_P(
    Cases, CodeTokenizerTest,
    ::testing::Values(
        TOKEN_CASE{
            "PercentAndLetterIsVariable", "%a %_", {"%a:Variable", " :Normal", "%_:Variable"}},
        TOKEN_CASE{"PercentAndDigitIsErrorThenNormal", "%1", {"%:Error", "1:Normal"}},
        TOKEN_CASE{
            "PercentBeforeLineBreakOrEndIsError", "%\n%", {"%:Error", "\\n:Normal", "%:Error"}},
        TOKEN_CASE{"OutputWordsBeatSequenceWords",
                   "sqr saw noise5 noise17e out",
                   {"sqr:Output", " :Normal", "saw:Output", " :Normal", "noise5:Output", " :Normal",
                    "noise17e:Output", " :Normal", "out:Output"}},
        TOKEN_CASE{"SequenceWords",
                   "fadeout vol push spawn let",
                   {"fadeout:Sequence", " :Normal", "vol:Sequence", " :Normal", "push:Sequence",
                    " :Normal", "spawn:Sequence", " :Normal", "let:Sequence"}},
        TOKEN_CASE{"ConditionAndBoxPropertyWords",
                   "dur if while maxinst group",
                   {"dur:Condition", " :Normal", "if:Condition", " :Normal", "while:Condition",
                    " :Normal", "maxinst:Condition", " :Normal", "group:Condition"}},
        TOKEN_CASE{
            "GlobalAndMathWords",
            "samplerate run sin2pi",
            {"samplerate:Global", " :Normal", "run:Global", " :Normal", "sin2pi:MathFunction"}},
        TOKEN_CASE{"NoteNamesAreNormal",
                   "C4 f#4 Eb4",
                   {"C4:Normal", " :Normal", "f#4:Normal", " :Normal", "Eb4:Normal"}},
        TOKEN_CASE{"OtherWordsAreIdentifiers",
                   "C f#x _b2 Sqr",
                   {"C:Identifier", " :Normal", "f#x:Identifier", " :Normal", "_b2:Identifier",
                    " :Normal", "Sqr:Identifier"}},
        // The minus sign is no part of a word, so a note below octave 0 splits.
        TOKEN_CASE{"WordsStopAtOtherCharacters",
                   "eb-1 x.y",
                   {"eb:Identifier", "-:Normal", "1:Normal", " :Normal", "x:Identifier", ".:Normal",
                    "y:Identifier"}},
        TOKEN_CASE{"OnlyTheTwoLabelsAreLabels",
                   "@loop @release @Loop @x1 @",
                   {"@loop:Label", " :Normal", "@release:Label", " :Normal", "@Loop:Normal",
                    " :Normal", "@x1:Normal", " :Normal", "@:Normal"}},
        TOKEN_CASE{"AtWordsTakeNoNumberSign", "@loop#", {"@loop:Label", "#:Normal"}},
        TOKEN_CASE{"SingleSlashIsNormal", "a/b", {"a:Identifier", "/:Normal", "b:Identifier"}},
        TOKEN_CASE{"CommentRunsToTheLineBreakNotIncluded",
                   "x // sqr %1 `\r\ny",
                   {"x:Identifier", " :Normal", "// sqr %1 `:Comment", "\\r:Normal", "\\n:Normal",
                    "y:Identifier"}},
        TOKEN_CASE{"CommentAtTheEndOfTheText", "//", {"//:Comment"}},
        TOKEN_CASE{
            "BackquoteBlockSpansLines", "`a\nb` c", {"`a\\nb`:Output", " :Normal", "c:Identifier"}},
        TOKEN_CASE{"TwoBackquotesAreOneToken", "``x", {"``:Output", "x:Identifier"}},
        TOKEN_CASE{"UnclosedBackquoteRunsToTheEnd", "`a // b", {"`a // b:Output"}},
        TOKEN_CASE{"OtherCharactersStandAlone",
                   "12\t=(",
                   {"1:Normal", "2:Normal", "\t:Normal", "=:Normal", "(:Normal"}},
        TOKEN_CASE{
            "NonAsciiLetterIsNoWordStart", "\xc3\xa9x", {"\xc3\xa9:Normal", "x:Identifier"}}),
    CaseName());

// The iterator is skipped past the only character, so it starts at the end. The tokenizer must
// return Error there and leave the position at 1.
TEST(CodeTokenizer, EndOfTextIsErrorWithoutMoving)
{
    juce::CodeDocument document;
    document.replaceAllContent("a");
    juce::CodeDocument::Iterator source(document);
    source.skip();
    CBramboldCodeTokenizer tokenizer;
    EXPECT_EQ(tokenizer.readNextToken(source), STYLE_ERROR);
    EXPECT_EQ(source.getPosition(), 1);
}

// The scheme's entries are indexed by style number, so entry i gives both the name and the colour
// of style i. The names are the same ones Tokenize prints.
TEST(CodeTokenizer, SchemeHasOneEntryPerStyleInStyleOrder)
{
    struct ENTRY
    {
        const char* name;
        juce::uint32 argb;
    };
    const std::vector<ENTRY> expected{
        {"Error", 0xFFFF0000},    {"Normal", 0xFFADADAD},    {"Comment", 0xFF6AA84F},
        {"Variable", 0xFFD06060}, {"Global", 0xFF4C88E8},    {"Sequence", 0xFF4C88E8},
        {"Label", 0xFFE0E0E0},    {"Condition", 0xFF4DD0E1}, {"MathFunction", 0xFF009688},
        {"Output", 0xFF4DD0E1},   {"Identifier", 0xFFFFAB40}};
    CBramboldCodeTokenizer tokenizer;
    const auto scheme = tokenizer.getDefaultColourScheme();
    // ASSERT and not EXPECT, so that a size mismatch stops the test before the loop reads past the
    // end of expected.
    ASSERT_EQ(scheme.types.size(), static_cast<int>(expected.size()));
    for (int style = 0; style < scheme.types.size(); ++style)
    {
        // Tags each failure with the style index it belongs to.
        SCOPED_TRACE(style);
        EXPECT_EQ(scheme.types[style].name, expected[style].name);
        EXPECT_EQ(scheme.types[style].colour.getARGB(), expected[style].argb);
    }
}
