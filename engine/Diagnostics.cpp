/*
 * Helpers for console output: two-space indentation and note names with an octave number.
 */
#include "Diagnostics.h"

#include <cstdio>

void PrintIndent(int levels)
{
    for (int i = 0; i < levels; ++i)
        std::fputs("  ", stdout);
}

std::string GetNoteName(int note)
{
    static const char* const names[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                          "F#", "G",  "G#", "A",  "A#", "B"};
    const int octave = note / 12;
    if (octave - 1 < 0)
        return std::to_string(note);
    // For 69, octave is 5, the index is 9 ("A") and the label is "A4".
    return names[note - 12 * octave] + std::to_string(octave - 1);
}
