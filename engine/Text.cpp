/*
 * Copies text into a new[] buffer with its terminator, taking null as empty.
 */
#include "Text.h"

#include <cstring>

char* CopyText(const char* text)
{
    if (text == nullptr)
        text = "";
    const size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}
