/*
 * Colours script text for JUCE's code editor. readNextToken looks at the next character and
 * dispatches to a reader that consumes one token and returns its SYNTAX_STYLE. The editor uses
 * that value as an index into the default colour scheme. Words are classified against the
 * compiler's keyword sets in a fixed precedence, and any other character becomes a one-character
 * normal token.
 */
#include "BramboldCodeTokenizer.h"

#include "compiler/Keywords.h"

#include <array>
#include <string>
#include <utility>

namespace
{
// ASCII only, so a non-ASCII letter is never part of a word and TakeWhile's cast to char loses
// nothing.
bool IsAsciiLetter(juce::juce_wchar c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsAsciiDigit(juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}

bool IsWordStart(juce::juce_wchar c)
{
    return IsAsciiLetter(c) || c == '_';
}

// Appends to `word` every following character that `belongs` accepts. Only
// ASCII is ever accepted, so each character is one byte of the word.
template <typename Predicate>
void TakeWhile(juce::CodeDocument::Iterator& source, std::string& word, Predicate belongs)
{
    while (belongs(source.peekNextChar()))
        word.push_back(static_cast<char>(source.nextChar()));
}

// A word in several sets takes the first matching style; a word in no set is an identifier.
SYNTAX_STYLE ClassifyWord(std::string_view word)
{
    // Output words are tested before sequence command words, so the
    // oscillators and out take the output colour.
    if (IsGlobalCommandKeyword(word))
        return STYLE_GLOBAL;
    if (IsOutputKeyword(word))
        return STYLE_OUTPUT;
    if (IsCommandKeyword(word))
        return STYLE_SEQUENCE;
    if (IsConditionKeyword(word) || IsBoxPropertyKeyword(word))
        return STYLE_CONDITION;
    if (IsMathFunctionKeyword(word))
        return STYLE_MATH_FUNCTION;
    if (IsNoteName(word))
        return STYLE_NORMAL;
    return STYLE_IDENTIFIER;
}

// The token is '%' plus exactly one word-start character, so "%ab" gives "%a" as a variable and
// "b" as a separate word. A '%' not followed by a word start is an error token of one character.
SYNTAX_STYLE ReadVariable(juce::CodeDocument::Iterator& source)
{
    source.skip();
    if (!IsWordStart(source.peekNextChar()))
        return STYLE_ERROR;
    source.skip();
    return STYLE_VARIABLE;
}

// A lone '/' is normal. For "//" the comment runs up to the line end but does not consume it.
SYNTAX_STYLE ReadSlash(juce::CodeDocument::Iterator& source)
{
    source.skip();
    if (source.peekNextChar() != '/')
        return STYLE_NORMAL;
    while (!source.isEOF() && source.peekNextChar() != '\r' && source.peekNextChar() != '\n')
        source.skip();
    return STYLE_COMMENT;
}

// The '@' stays in the word, so IsLabelKeyword is asked about the full "@name".
SYNTAX_STYLE ReadAtWord(juce::CodeDocument::Iterator& source)
{
    std::string word(1, static_cast<char>(source.nextChar()));
    TakeWhile(source, word,
              [](juce::juce_wchar c) { return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_'; });
    return IsLabelKeyword(word) ? STYLE_LABEL : STYLE_NORMAL;
}

// Entered only on a word start, so '#' can appear inside a word but never begin one; "C#4" is read
// as one token.
SYNTAX_STYLE ReadWord(juce::CodeDocument::Iterator& source)
{
    std::string word;
    TakeWhile(source, word,
              [](juce::juce_wchar c)
              { return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_' || c == '#'; });
    return ClassifyWord(word);
}

// The token runs from the opening backquote through the closing one, across line ends; "``" is a
// token of two characters.
SYNTAX_STYLE ReadBackquoteBlock(juce::CodeDocument::Iterator& source)
{
    source.skip();
    if (source.peekNextChar() != '`')
    {
        while (!source.isEOF() && source.peekNextChar() != '`')
            source.skip();
    }
    source.skip(); // the closing backquote; nothing at the end of the text
    return STYLE_OUTPUT;
}
} // namespace

int CBramboldCodeTokenizer::readNextToken(juce::CodeDocument::Iterator& source)
{
    // Consumes nothing at the end of the text.
    if (source.isEOF())
        return STYLE_ERROR;
    const juce::juce_wchar c = source.peekNextChar();
    if (c == '%')
        return ReadVariable(source);
    if (c == '/')
        return ReadSlash(source);
    if (c == '@')
        return ReadAtWord(source);
    if (IsWordStart(c))
        return ReadWord(source);
    if (c == '`')
        return ReadBackquoteBlock(source);
    source.skip();
    return STYLE_NORMAL;
}

// The array has 11 entries to match the enum's 11 values; reordering either one changes which
// colour each style gets.
juce::CodeEditorComponent::ColourScheme CBramboldCodeTokenizer::getDefaultColourScheme()
{
    // In SYNTAX_STYLE order.
    static const std::array<std::pair<const char*, juce::uint32>, 11> styles{{
        {"Error", 0xFFFF0000},
        {"Normal", 0xFFADADAD},
        {"Comment", 0xFF6AA84F},
        {"Variable", 0xFFD06060},
        {"Global", 0xFF4C88E8},
        {"Sequence", 0xFF4C88E8},
        {"Label", 0xFFE0E0E0},
        {"Condition", 0xFF4DD0E1},
        {"MathFunction", 0xFF009688},
        {"Output", 0xFF4DD0E1},
        {"Identifier", 0xFFFFAB40},
    }};
    juce::CodeEditorComponent::ColourScheme scheme;
    for (const auto& [name, argb] : styles)
        scheme.set(name, juce::Colour(argb));
    return scheme;
}
