/*
 * Every failure ends in Stop, which nulls the cursor. A message prints here only while the cursor
 * is still set and a log exists, so failures after the first print nothing.
 */
#include "compiler/ParseContext.h"

#include <cstring>

#include "compiler/CompileLog.h"
#include "model/Variables.h"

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

bool PARSE_CONTEXT::ResolveVariable(CNumericVariablesOwner* scope, char letter,
                                    VARIABLE_BINDING& binding)
{
    // Charges one look-up plus the count the scope searched, so a search count of 3 takes 4. The
    // binding is written even when the charge fails.
    int32_t searched = 0;
    binding = scope->ResolveVariable(letter, &searched);
    return TakeLookUps(1 + int64_t{searched});
}

bool PARSE_CONTEXT::CheckName(const char* name)
{
    if (std::strlen(name) <= kMaxNameBytes)
        return true;
    if (Ok() && log != nullptr)
        log->Print("Name too long: more than %d bytes.\n", static_cast<int>(kMaxNameBytes));
    return Stop();
}
