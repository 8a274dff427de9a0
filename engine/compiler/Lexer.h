#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct COMPILE_LOG;

// Token types. 0 is never the result of a scan; ScanNoteName uses it for
// "no note here".
enum TOKEN_TYPE : int
{
    TOKEN_LEVEL = 1,
    TOKEN_IDENTIFIER = 2,
    TOKEN_COMMAND = 3,
    TOKEN_GLOBAL_COMMAND = 4,
    TOKEN_CONDITION = 5,
    TOKEN_BOX_PROPERTY = 6,
    TOKEN_LABEL = 7,
    TOKEN_COLON = 8,
    TOKEN_NUMBER = 9,
    TOKEN_STRING = 10,
    TOKEN_VARIABLE = 11,
    TOKEN_NOTE = 12,
    TOKEN_EQUALS = 13,
    TOKEN_OPEN_BRACE = 14,
    TOKEN_CLOSE_BRACE = 15,
    TOKEN_OPEN_PAREN = 16,
    TOKEN_CLOSE_PAREN = 17,
    TOKEN_OPEN_BRACKET = 18,
    TOKEN_CLOSE_BRACKET = 19,
    TOKEN_COMMA = 20,
    TOKEN_PLUS = 21,
    TOKEN_MINUS = 22,
    TOKEN_STAR = 23,
    TOKEN_MATH_FUNCTION = 24,
    TOKEN_SLASH = 25,
    TOKEN_BACKSLASH = 26,
    TOKEN_DOUBLE_BACKSLASH = 27,
    TOKEN_UNDERSCORE = 28,
    TOKEN_TILDE = 29,
    TOKEN_EXCLAMATION = 30,
    TOKEN_AT = 31,
    TOKEN_HASH = 32,
    TOKEN_QUESTION = 33,
    TOKEN_BACKQUOTE = 34,
    TOKEN_INVALID = 35,
    TOKEN_NEWLINE = 36,
    TOKEN_END = 37,
};

// A non-zero low byte reads blockquote characters; a non-zero high byte makes
// CR and LF plain blanks and lets '@' and '_' begin identifiers.
enum LEX_MODE : uint16_t
{
    LEX_EXPRESSION = 0,
    LEX_STATEMENT = 0x100,
    LEX_BLOCKQUOTE = 0x101,
};

// One token. A scan always sets `type` but sets `text` only for the token
// kinds that carry one; for the others `text` keeps what it held.
struct SCRIPT_TOKEN
{
    int type = 0;
    std::string text;
};

// Positions point into a NUL-terminated script text; null means parsing has
// failed and is handed straight through.

// Scans one token. Returns the position after it, or null for a null position
// and for '%' followed by a byte that cannot name a variable (type
// TOKEN_VARIABLE, text "%").
const char* ScanToken(const char* position, SCRIPT_TOKEN& token, LEX_MODE mode);

// Reads a note name (C4 is TOKEN_NUMBER "60", c4 TOKEN_NOTE "60"). Without one
// the type is 0 and `position` comes back unchanged.
const char* ScanNoteName(const char* position, SCRIPT_TOKEN& token);

// ScanToken, then identifiers that are keywords become keyword tokens (a
// label loses its leading '@').
const char* ReadToken(const char* position, SCRIPT_TOKEN& token, LEX_MODE mode);

bool PeekTokenIs(const char* position, LEX_MODE mode, int type);
bool PeekTokenTextIs(const char* position, LEX_MODE mode, std::string_view text);

// Consumes the token at *cursor and counts the bytes passed into the log's
// line and column. False (and *cursor null, nothing counted) only when the
// scan fails. A null log counts nothing.
bool SkipToken(const char** cursor, COMPILE_LOG* log, LEX_MODE mode);

// Sample value of a TOKEN_LEVEL text: "1" is -1, "5" is 0, "9" is +1.
float BlockquoteLevel(std::string_view text);
