#include "model/Tables.h"

#include <cmath>

#include <cstdint>

namespace
{
constexpr int kSineEntries = 65536;
constexpr int kNoteEntries = 256;

double sineTable[kSineEntries];
double noteFrequencyTable[kNoteEntries];

void FillTables()
{
    // Note 0 stays 0 Hz, not what the formula gives, so that note 0 means
    // "no period" everywhere.
    noteFrequencyTable[0] = 0.0;
    for (int n = 1; n < kNoteEntries; ++n)
        noteFrequencyTable[n] = 13.75 * std::pow(2.0, (n - 9) / 12.0);
    // 2*pi cut after nine decimals: the table's values depend on it.
    for (int i = 0; i < kSineEntries; ++i)
        sineTable[i] = std::sin(6.283185307 * i / 65536);
}
} // namespace

void InitLookupTables()
{
    // A function-local static: filled once, and every later caller on any
    // thread sees the finished tables.
    static const bool filled = (FillTables(), true);
    (void)filled;
}

double LookupSine(float phase)
{
    const float position = phase * 65536.0f;
    // A product outside int32 (or NaN) reads entry 0.
    const int32_t index = (position >= -2147483648.0f && position < 2147483648.0f)
                              ? static_cast<int32_t>(position)
                              : 0;
    return sineTable[static_cast<uint32_t>(index) & 0xFFFFu];
}

double GetNoteFrequency(int note)
{
    if (note < 0)
        note = 0;
    else if (note >= kNoteEntries)
        note = kNoteEntries - 1;
    return noteFrequencyTable[note];
}
