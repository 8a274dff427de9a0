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
