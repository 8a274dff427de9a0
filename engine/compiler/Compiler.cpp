/*
 * Drives a whole compile. After bounding the text's length, it peeks at each top-level token and
 * hands it to the box-definition parser or the global-command parser. This goes on until the end
 * of the text or the first failure, and a failure leaves that parser's message last in the log.
 */
#include "compiler/Compiler.h"

#include <cstring>

#include "compiler/BoxParser.h"
#include "compiler/CompileLimits.h"
#include "compiler/CompileLog.h"
#include "compiler/GlobalCommands.h"
#include "compiler/ParseContext.h"

void CompileText(PARSE_CONTEXT& context)
{
    // strnlen reads at most one byte past the limit, so an overlong text is rejected without
    // scanning all of it.
    if (context.cursor != nullptr && strnlen(context.cursor, kMaxScriptBytes + 1) > kMaxScriptBytes)
    {
        context.log->Print("Script too long: more than %zu bytes.\n", kMaxScriptBytes);
        return;
    }
    int parsedBoxes = 0;
    int parsedCommands = 0;
    for (;;)
    {
        // A null text, or a '%' that names no variable, falls to the syntax error.
        const int type = context.Peek();
        if (type == TOKEN_END)
        {
            context.log->Print("Compilation successful. Parsed %d boxes and %d commands.\n",
                               parsedBoxes, parsedCommands);
            return;
        }
        // A top-level box definition begins with its name or a '['. The null parent makes it a
        // named top-level box.
        if (type == TOKEN_IDENTIFIER || type == TOKEN_OPEN_BRACKET)
        {
            if (!ParseBoxDefinition(context, nullptr))
                return;
            ++parsedBoxes;
        }
        else if (type == TOKEN_GLOBAL_COMMAND)
        {
            if (!ParseGlobalCommand(context))
                return;
            ++parsedCommands;
        }
        else
        {
            context.log->Print("Syntax error. A global command or a box identifier expected.\n");
            return;
        }
    }
}
