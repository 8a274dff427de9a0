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

// A box `top` whose first sequence loops a square and whose later sequences
// 1 to `later` start one sample apart, each then looping calls of a box of
// 20 looping calls: the voice grows by 61 records every sample.
inline std::string GrowingCallTree(const std::string& top, int later)
{
    std::string script = "leaf = { @loop sqr(100) }\nm = " + Repeat("{ @loop leaf } ", 20) + "\n" +
                         top + " = { @loop sqr(10) } ";
    for (int i = 1; i <= later; ++i)
        script += "{ " + Repeat("sqr(10) ", i) + "@loop m } ";
    return script;
}
