#pragma once

#include <string>

// Writes "  " to standard output once per level.
void PrintIndent(int levels);

// "C4" for 60, "A4" for 69; notes below 12 give their decimal number.
std::string GetNoteName(int note);
