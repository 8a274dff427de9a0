#include "SafeConvert.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace
{
locale_t CLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}
} // namespace

double ParseNumberC(const char* text)
{
    if (text == nullptr)
        return 0.0;
    return strtod_l(text, nullptr, CLocale());
}

int32_t ParseIntC(const char* text)
{
    if (text == nullptr)
        return 0;
    const long long value = strtoll_l(text, nullptr, 10, CLocale());
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

std::string FormatFloatC(double value)
{
    // uselocale is per thread: the host's locale elsewhere stays untouched.
    const locale_t previous = uselocale(CLocale());
    // The longest "%f" of a double (-DBL_MAX) has 317 characters.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    uselocale(previous);
    return buffer;
}
