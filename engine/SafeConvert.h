#pragma once

#include <cmath>
#include <cstdint>
#include <string>

// Float-to-integer conversions with defined results for every input: NaN
// gives 0, everything else truncates toward zero and clamps to the target
// range. Script values can hold anything (a period of a huge frequency, a
// tempo of 0), so every conversion of a run-time float goes through these.

inline int32_t TruncToInt32(double value)
{
    if (value != value)
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

inline int32_t TruncToInt32(float value)
{
    return TruncToInt32(static_cast<double>(value));
}

inline int64_t TruncToInt64(double value)
{
    if (value != value)
        return 0;
    if (value >= 9223372036854775807.0) // 2^63
        return INT64_MAX;
    if (value <= -9223372036854775808.0)
        return INT64_MIN;
    return static_cast<int64_t>(value);
}

// The interpreter converts every oscillator period with this: in range (NaN
// is not) it is one test in single precision.
inline int64_t TruncToInt64(float value)
{
    constexpr float kTwoTo63 = 9223372036854775808.0f;
    if (std::fabs(value) < kTwoTo63)
        return static_cast<int64_t>(value);
    return TruncToInt64(static_cast<double>(value));
}

// Number texts are read and written in the "C" locale whatever locale the
// host process has set, so "0.5" never turns into 0 under a decimal comma.

// atof's prefix rules: leading blanks, sign, digits, '.', exponent; "12abc"
// gives 12, text that is no number gives 0.
double ParseNumberC(const char* text);

// atoi's prefix rules (decimal, leading blanks and sign), clamped to int32.
int32_t ParseIntC(const char* text);

// printf's "%f".
std::string FormatFloatC(double value);
