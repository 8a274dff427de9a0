#pragma once

#include <string>

// Messages and parse position of one compilation. Every parser of the
// compilation prints into the same log; line and column follow the end of
// the last consumed token (both counted from 0).
struct COMPILE_LOG
{
    int line = 0;
    int column = 0;
    std::string text;

    // printf-style. Each message is prefixed with "LINE %d COLUMN %d: "
    // (counted from 1) and written to standard output in full; the log text
    // keeps at most the first 1023 bytes of the formatted message.
    void Print(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
};
