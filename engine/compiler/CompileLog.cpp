#include "compiler/CompileLog.h"

#include <cstdarg>
#include <cstdio>

void COMPILE_LOG::Print(const char* format, ...)
{
    char prefix[64];
    std::snprintf(prefix, sizeof(prefix), "LINE %d COLUMN %d: ", line + 1, column + 1);

    // The log keeps a bounded copy; standard output gets the whole message,
    // so the arguments are formatted twice.
    char message[1024];
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    va_copy(again, arguments);
    if (std::vsnprintf(message, sizeof(message), format, arguments) < 0)
        message[0] = '\0';
    va_end(arguments);

    std::fputs(prefix, stdout);
    std::vfprintf(stdout, format, again);
    va_end(again);

    text += prefix;
    text += message;
}
