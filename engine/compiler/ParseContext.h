#pragma once

#include <cstdint>

#include "compiler/CompileLimits.h"
#include "compiler/Lexer.h"

class CEngine;
class CNumericVariablesOwner;
struct COMPILE_LOG;
struct VARIABLE_BINDING;

// Where one parse stands: the engine it builds for, the owner its variables
// resolve in (null: left unresolved), the log it prints into (a scratch log
// where the messages are not wanted) and the cursor. A failed parse leaves
// the cursor null; every helper then does nothing, prints nothing and answers
// false, so a run of reads is checked once at its end. The reads are inline:
// the compiler peeks at every token, and the compile blocks the audio thread.
struct PARSE_CONTEXT
{
    CEngine* engine;
    CNumericVariablesOwner* owner;
    COMPILE_LOG* log;
    const char* cursor;
    // What the compile may still build (CompileLimits.h), shared by every
    // parser it runs through this context.
    int64_t itemsLeft = kMaxItemsPerScript;
    int64_t boxesLeft = kMaxBoxesPerScript;
    int64_t sequencesLeft = kMaxSequencesPerScript;
    int64_t warningsLeft = kMaxWarningsPerScript;
    int64_t termsLeft = kMaxTermsPerScript;
    int64_t bindingsLeft = kMaxNoteBindingsPerScript;
    int64_t lookUpsLeft = kMaxNameLookUpsPerScript;

    bool Ok() const { return cursor != nullptr; }

    // The type of the token at the cursor, read into `token`; a scan that
    // fails (a '%' that names no variable) reads as TOKEN_INVALID, so that
    // every caller rejects it with its own message.
    int Peek(SCRIPT_TOKEN& token, LEX_MODE mode = LEX_STATEMENT) const
    {
        if (ReadToken(cursor, token, mode) == nullptr)
            token.type = TOKEN_INVALID;
        return token.type;
    }
    int Peek(LEX_MODE mode = LEX_STATEMENT) const
    {
        SCRIPT_TOKEN token;
        return Peek(token, mode);
    }
    // PeekTokenIs at the cursor: a bad variable is a TOKEN_VARIABLE here.
    bool PeekIs(int type, LEX_MODE mode = LEX_STATEMENT) const
    {
        return Ok() && PeekTokenIs(cursor, mode, type);
    }

    // SkipToken at the cursor, counting the bytes passed into the log.
    bool Skip(LEX_MODE mode = LEX_STATEMENT) { return Ok() && SkipToken(&cursor, log, mode); }
    // Skips a token of this type, or fails with the message. A bad variable
    // is never the token expected. Not inline: its token would then take
    // room in every frame of the expression parser's recursion.
    bool Expect(int type, const char* message, LEX_MODE mode = LEX_STATEMENT);
    // Prints the message as it stands and stops the parse.
    bool Fail(const char* message);
    // Stops the parse after the caller printed its own (formatted) message.
    bool Stop();
    // Before a message after which the parse goes on.
    bool TakeWarning() { return Take(warningsLeft, 1, kMaxWarningsPerScript, "warnings"); }
    // Name look-ups (CompileLimits.h), taken as the compile resolves a box's
    // or a group's name.
    bool TakeLookUps(int64_t count)
    {
        return Take(lookUpsLeft, count, kMaxNameLookUpsPerScript, "name look-ups");
    }
    // The binding of a variable's letter in scope (declaring it at its first
    // mention there), its look-ups taken; false, the parse stopped, when
    // they run out.
    bool ResolveVariable(CNumericVariablesOwner* scope, char letter, VARIABLE_BINDING& binding);
    // Stops the parse with a message when a box, group or variable name is
    // longer than kMaxNameBytes.
    bool CheckName(const char* name);
    // Stops the parse, unless stopped already, with Take's message.
    bool Refuse(int64_t limit, const char* what);
    // Takes count from one of the allowances above, whose limit is `limit`,
    // or stops the parse with a message naming `what` when it would run out.
    bool Take(int64_t& left, int64_t count, int64_t limit, const char* what)
    {
        if (Ok() && count <= left)
        {
            left -= count;
            return true;
        }
        return Refuse(limit, what);
    }
};

// Lets variables resolve in another owner for one scope, then puts the old
// owner back.
class CScopedOwner
{
public:
    CScopedOwner(PARSE_CONTEXT& scoped, CNumericVariablesOwner* owner)
        : context(scoped), saved(scoped.owner)
    {
        scoped.owner = owner;
    }
    ~CScopedOwner() { context.owner = saved; }
    CScopedOwner(const CScopedOwner&) = delete;
    CScopedOwner& operator=(const CScopedOwner&) = delete;

private:
    PARSE_CONTEXT& context;
    CNumericVariablesOwner* saved;
};
