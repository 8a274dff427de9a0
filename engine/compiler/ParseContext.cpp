#include "compiler/ParseContext.h"

#include "compiler/CompileLog.h"

int PARSE_CONTEXT::Peek(SCRIPT_TOKEN& token, LEX_MODE mode) const
{
    if (ReadToken(cursor, token, mode) == nullptr)
        token.type = TOKEN_INVALID;
    return token.type;
}

int PARSE_CONTEXT::Peek(LEX_MODE mode) const
{
    SCRIPT_TOKEN token;
    return Peek(token, mode);
}

bool PARSE_CONTEXT::PeekIs(int type, LEX_MODE mode) const
{
    return Ok() && PeekTokenIs(cursor, mode, type);
}

bool PARSE_CONTEXT::Skip(LEX_MODE mode)
{
    return Ok() && SkipToken(&cursor, log, mode);
}

bool PARSE_CONTEXT::Expect(int type, const char* message, LEX_MODE mode)
{
    if (!PeekIs(type, mode))
        return Fail(message);
    return Skip(mode);
}

bool PARSE_CONTEXT::Fail(const char* message)
{
    if (Ok() && log != nullptr)
        log->Print("%s", message);
    return Stop();
}

bool PARSE_CONTEXT::Stop()
{
    cursor = nullptr;
    return false;
}
