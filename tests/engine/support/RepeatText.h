#pragma once

#include <string>

// text written count times over: long and deeply nested scripts for tests.
inline std::string Repeat(const std::string& text, int count)
{
    std::string result;
    result.reserve(text.size() * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        result += text;
    return result;
}
