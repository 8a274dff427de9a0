#include "compiler/ParseContext.h"

#include "compiler/CompileLog.h"

bool PARSE_CONTEXT::Expect(int type, const char* message, LEX_MODE mode)
{
    return Peek(mode) == type ? Skip(mode) : Fail(message);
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

bool PARSE_CONTEXT::Refuse(int64_t limit, const char* what)
{
    if (Ok() && log != nullptr)
        log->Print("Too many %s: more than %lld in one script.\n", what,
                   static_cast<long long>(limit));
    return Stop();
}
