#pragma once

// One parser called directly on a text: the context it reads, over a log of
// its own. Variables resolve in the engine unless another owner is given.

#include "Engine.h"
#include "compiler/CompileLog.h"
#include "compiler/ParseContext.h"

struct TEXT_PARSE
{
    TEXT_PARSE(CEngine& engine, const char* text) : TEXT_PARSE(engine, &engine, text) {}
    TEXT_PARSE(CEngine& engine, CNumericVariablesOwner* owner, const char* text)
        : context{&engine, owner, &log, text}
    {
    }
    TEXT_PARSE(const TEXT_PARSE&) = delete;
    TEXT_PARSE& operator=(const TEXT_PARSE&) = delete;

    COMPILE_LOG log;
    PARSE_CONTEXT context;
};
