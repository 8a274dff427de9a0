#pragma once

#include <string>

#include "RepeatText.h"

// Shared by the budget tests and the hostile-script benchmark.
// Boxes q0 to q<levels-1>, `width` sequences each, q0 looping squares and
// every other level looping calls of the level below.
inline std::string FanOut(int width, int levels)
{
    std::string script = "q0 = " + Repeat("{ @loop sqr(100) } ", width) + "\n";
    for (int level = 1; level < levels; ++level)
        script += "q" + std::to_string(level) + " = " +
                  Repeat("{ @loop q" + std::to_string(level - 1) + " } ", width) + "\n";
    return script;
}
