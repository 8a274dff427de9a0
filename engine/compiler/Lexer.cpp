/*
 * Turns a NUL-terminated script text into tokens, one at a time. ScanToken skips blanks (a line
 * end is TOKEN_NEWLINE outside statement mode), tries a note name and skips comments. It then
 * hands the byte to the blockquote scanner or the statement scanner, as the mode selects.
 * ReadToken turns keyword identifiers into keyword tokens, and the peek and skip helpers build on
 * it; SkipToken also advances the log's line and column. A null position passes through every
 * function unchanged.
 */
#include "compiler/Lexer.h"

#include "compiler/CompileLog.h"
#include "compiler/Keywords.h"

#include <string>
#include <utility>

namespace
{

// Bytes 1 to 32 and 128 to 255: everything that is at most 32 as a signed char.
bool IsBlank(char c)
{
    return c != '\0' && static_cast<signed char>(c) <= 32;
}

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsIdentifierByte(char c)
{
    return IsLetter(c) || IsDigit(c) || c == '_' || c == '#';
}

bool IsVariableByte(char c)
{
    return IsLetter(c) || IsDigit(c) || c == '_';
}

// LEX_BLOCKQUOTE sets both bytes, so it reads blockquote bytes and also treats line ends as
// blanks.
bool ReadsBlockquote(LEX_MODE mode)
{
    return (mode & 0x00FF) != 0;
}

// Also lets '@' and '_' begin identifiers.
bool LineEndsAreBlanks(LEX_MODE mode)
{
    return (mode & 0xFF00) != 0;
}

const char* Emit(SCRIPT_TOKEN& token, int type, const char* after)
{
    token.type = type;
    return after;
}

const char* Emit(SCRIPT_TOKEN& token, int type, std::string text, const char* after)
{
    token.type = type;
    token.text = std::move(text);
    return after;
}

// The token ran into the terminating NUL before it was complete.
const char* EmitEnd(SCRIPT_TOKEN& token, const char* nul)
{
    return Emit(token, TOKEN_END, nul);
}

const char* SkipBlanksAndComments(const char* p)
{
    for (;;)
    {
        // Loops so that blanks and any run of "//" comments pass in one call. CR and LF are blanks
        // here, so the line ends after a comment are swallowed in every mode.
        while (IsBlank(*p))
            ++p;
        if (p[0] != '/' || p[1] != '/')
            return p;
        while (*p != '\0' && *p != '\n')
            ++p;
        if (*p == '\n')
            ++p;
    }
}

const char* ScanBlockquoteByte(const char* p, SCRIPT_TOKEN& token)
{
    const char c = *p;
    // '_', '-' and '0' stand for the levels "1" (-1), "9" (+1) and "5" (0), and the digits 1 to 9
    // stand for themselves. A letter is a one-byte identifier.
    switch (c)
    {
    case '_':
        return Emit(token, TOKEN_LEVEL, "1", p + 1);
    case '-':
        return Emit(token, TOKEN_LEVEL, "9", p + 1);
    case '0':
        return Emit(token, TOKEN_LEVEL, "5", p + 1);
    case '?':
        return Emit(token, TOKEN_QUESTION, "?", p + 1);
    case '.':
        return Emit(token, TOKEN_IDENTIFIER, ".", p + 1);
    default:
        break;
    }
    if (c >= '1' && c <= '9')
        return Emit(token, TOKEN_LEVEL, std::string(1, c), p + 1);
    if (IsLetter(c))
        return Emit(token, TOKEN_IDENTIFIER, std::string(1, c), p + 1);
    return EmitEnd(token, p); // not consumed: the blockquote parser decides what it is
}

const char* ScanString(const char* p, SCRIPT_TOKEN& token)
{
    std::string text;
    // Starts past the opening quote. A backslash takes the next byte as it is, so \" adds a quote.
    // A NUL anywhere, even right after a backslash, makes the result TOKEN_END. The text holds
    // neither quote.
    for (++p; *p != '"'; ++p)
    {
        if (*p == '\\')
            ++p;
        if (*p == '\0')
            return EmitEnd(token, p);
        text += *p;
    }
    return Emit(token, TOKEN_STRING, std::move(text), p + 1);
}

const char* ScanRun(const char* p, SCRIPT_TOKEN& token, bool (*continues)(char), int type)
{
    // The caller has already accepted the first byte. A run that reaches the terminating NUL is
    // read as TOKEN_END, so a number or name is read only when some byte follows it.
    const char* end = p + 1;
    while (continues(*end))
        ++end;
    if (*end == '\0')
        return EmitEnd(token, end);
    std::string text(p, end);
    // Only a lone '.' changes type; a run such as "1.2.3" stays one TOKEN_NUMBER.
    if (type == TOKEN_NUMBER && text == ".")
        type = TOKEN_IDENTIFIER;
    return Emit(token, type, std::move(text), end);
}

bool IsNumberByte(char c)
{
    return IsDigit(c) || c == '.';
}

const char* ScanStatementByte(const char* p, SCRIPT_TOKEN& token, LEX_MODE mode)
{
    const char c = *p;
    const bool statement = LineEndsAreBlanks(mode);
    if (IsNumberByte(c))
        return ScanRun(p, token, IsNumberByte, TOKEN_NUMBER);
    // '_' and '@' begin identifiers only in statement mode, as in "@loop"; elsewhere they become
    // TOKEN_UNDERSCORE and TOKEN_AT.
    if (IsLetter(c) || (statement && (c == '_' || c == '@')))
        return ScanRun(p, token, IsIdentifierByte, TOKEN_IDENTIFIER);
    switch (c)
    {
    case '_':
        return Emit(token, TOKEN_UNDERSCORE, p + 1);
    case '@':
        return Emit(token, TOKEN_AT, "@", p + 1);
    case '%':
        if (p[1] == '\0')
            return EmitEnd(token, p + 1);
        if (!IsVariableByte(p[1]))
            return Emit(token, TOKEN_VARIABLE, "%", nullptr); // the scan fails
        // A variable token is always two bytes, so "%ab" reads "%a" and leaves "b".
        return Emit(token, TOKEN_VARIABLE, std::string(p, 2), p + 2);
    case '"':
        return ScanString(p, token);
    case '\\':
        if (p[1] == '\\')
            return Emit(token, TOKEN_DOUBLE_BACKSLASH, p + 2);
        if (p[1] == '\0')
            return EmitEnd(token, p + 1);
        return Emit(token, TOKEN_BACKSLASH, p + 1);
    case '{':
        return Emit(token, TOKEN_OPEN_BRACE, p + 1);
    case '}':
        return Emit(token, TOKEN_CLOSE_BRACE, p + 1);
    case '=':
        return Emit(token, TOKEN_EQUALS, p + 1);
    case ':':
        return Emit(token, TOKEN_COLON, p + 1);
    case '[':
        return Emit(token, TOKEN_OPEN_BRACKET, p + 1);
    case ']':
        return Emit(token, TOKEN_CLOSE_BRACKET, p + 1);
    case '(':
        return Emit(token, TOKEN_OPEN_PAREN, p + 1);
    case ')':
        return Emit(token, TOKEN_CLOSE_PAREN, p + 1);
    case '+':
        return Emit(token, TOKEN_PLUS, p + 1);
    case '*':
        return Emit(token, TOKEN_STAR, p + 1);
    case ',':
        return Emit(token, TOKEN_COMMA, p + 1);
    case '?':
        return Emit(token, TOKEN_QUESTION, p + 1);
    case '-':
        return Emit(token, TOKEN_MINUS, "-", p + 1);
    case '~':
        return Emit(token, TOKEN_TILDE, "~", p + 1);
    case '!':
        return Emit(token, TOKEN_EXCLAMATION, "!", p + 1);
    case '#':
        return Emit(token, TOKEN_HASH, "#", p + 1);
    default:
        // Any other byte is consumed as TOKEN_INVALID, with that byte as its text.
        return Emit(token, TOKEN_INVALID, std::string(1, c), p + 1);
    }
}

} // namespace

const char* ScanNoteName(const char* position, SCRIPT_TOKEN& token)
{
    // Type 0 comes first so that a caller can tell "no note" from a type left over from an earlier
    // token.
    token.type = 0;
    if (position == nullptr)
        return position;
    static const int semitones[7] = {9, 11, 0, 2, 4, 5, 7}; // A to G
    const char first = position[0];
    int type = 0;
    int semitone = 0;
    if (first >= 'A' && first <= 'G')
    {
        type = TOKEN_NUMBER;
        semitone = semitones[first - 'A'];
    }
    else if (first >= 'a' && first <= 'g')
    {
        type = TOKEN_NOTE;
        semitone = semitones[first - 'a'];
    }
    else
        return position;

    const char* p = position + 1;
    if (*p == '#' || *p == 'b')
    {
        semitone += *p == '#' ? 1 : -1;
        ++p;
    }
    // Only one octave digit is read, and no '-'. "C10" scans as C1 (24) and leaves "0"; "d2x"
    // yields note 38 with "x" after it.
    if (!IsDigit(*p))
        return position;
    const int octave = *p - '0';
    // The note number is the semitone plus 12 per octave above octave -1. So C4 is 0 + 60 = 60, a1
    // is 9 + 24 = 33 and Bb3 is 11 - 1 + 48 = 58.
    return Emit(token, type, std::to_string(semitone + 12 * (octave + 1)), p + 1);
}

const char* ScanToken(const char* position, SCRIPT_TOKEN& token, LEX_MODE mode)
{
    if (position == nullptr)
        return Emit(token, TOKEN_INVALID, nullptr);

    const char* p = position;
    // Outside statement mode, each CR or LF is its own TOKEN_NEWLINE, so CR LF gives two.
    for (; IsBlank(*p); ++p)
        if (!LineEndsAreBlanks(mode) && IsLineEnd(*p))
            return Emit(token, TOKEN_NEWLINE, p + 1);

    // Only here, before any comment: after "//...\n" the text C4 is a name.
    if (!ReadsBlockquote(mode))
    {
        const char* afterNote = ScanNoteName(p, token);
        if (token.type == TOKEN_NUMBER || token.type == TOKEN_NOTE)
            return afterNote;
    }

    p = SkipBlanksAndComments(p);
    if (*p == '\0')
        return EmitEnd(token, p);
    // A '/' here is a single slash, since "//" was skipped as a comment; '/' and '`' are read the
    // same in every mode.
    if (*p == '/')
        return Emit(token, TOKEN_SLASH, p + 1);
    if (*p == '`')
        return Emit(token, TOKEN_BACKQUOTE, p + 1);
    return ReadsBlockquote(mode) ? ScanBlockquoteByte(p, token) : ScanStatementByte(p, token, mode);
}

const char* ReadToken(const char* position, SCRIPT_TOKEN& token, LEX_MODE mode)
{
    const char* after = ScanToken(position, token, mode);
    if (token.type != TOKEN_IDENTIFIER)
        return after;
    const std::string_view word = token.text;
    // The tests run in this order, so a word found in two sets takes the first set's type.
    if (IsMathFunctionKeyword(word))
        token.type = TOKEN_MATH_FUNCTION;
    else if (IsBoxPropertyKeyword(word))
        token.type = TOKEN_BOX_PROPERTY;
    else if (IsConditionKeyword(word))
        token.type = TOKEN_CONDITION;
    else if (IsCommandKeyword(word))
        token.type = TOKEN_COMMAND;
    else if (IsLabelKeyword(word))
    {
        token.type = TOKEN_LABEL;
        token.text.erase(0, 1);
    }
    else if (IsGlobalCommandKeyword(word))
        token.type = TOKEN_GLOBAL_COMMAND;
    return after;
}

bool PeekTokenIs(const char* position, LEX_MODE mode, int type)
{
    SCRIPT_TOKEN token;
    ReadToken(position, token, mode);
    return token.type == type;
}

bool PeekTokenTextIs(const char* position, LEX_MODE mode, std::string_view text)
{
    SCRIPT_TOKEN token;
    ReadToken(position, token, mode);
    return token.text == text;
}

bool SkipToken(const char** cursor, COMPILE_LOG* log, LEX_MODE mode)
{
    SCRIPT_TOKEN token;
    const char* start = *cursor;
    const char* end = ReadToken(start, token, mode);
    *cursor = end;
    if (end == nullptr)
        return false;
    if (log != nullptr)
    {
        // Counts every byte between the old cursor and the new one, including the blanks and
        // comments skipped before the token. Columns count bytes, CR counts nothing, and LF starts
        // a new line at column 0.
        for (const char* p = start; p != end; ++p)
        {
            if (*p == '\n')
            {
                ++log->line;
                log->column = 0;
            }
            else if (*p != '\r')
                ++log->column;
        }
    }
    return true;
}

float BlockquoteLevel(std::string_view text)
{
    // Otherwise the level is (digit - 5) / 4, so "3" is -0.5 and "6" is 0.25.
    if (text.empty() || text[0] < '1' || text[0] > '9')
        return 0.0f;
    return static_cast<float>(text[0] - '0' - 5) / 4.0f;
}
