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

// Boxes p0 to p<count-1>, each a looping square cut after `length` samples,
// and a box w of `callers` sequences, each calling one of them in turn: the
// text a live coder recompiles while the boxes play.
inline std::string PlayedBoxesAndAWideCaller(int count, int length, int callers)
{
    std::string script;
    for (int i = 0; i < count; ++i)
        script +=
            "p" + std::to_string(i) + " = dur(" + std::to_string(length) + ") { @loop sqr(100) }\n";
    script += "w =";
    for (int i = 0; i < callers; ++i)
        script += " { p" + std::to_string(i % count) + " }";
    return script + "\n";
}

// Boxes u0 to u<count-1>, each calling the one before it and assigning
// `assignments` times: a model that takes every box, item and term one
// compile may build when count and assignments are near their limits.
inline std::string ChainOfAssigningBoxes(int count, int assignments)
{
    std::string script = "u0 = { }\n";
    for (int i = 1; i < count; ++i)
        script += "u" + std::to_string(i) + " = { u" + std::to_string(i - 1) + " " +
                  Repeat("%a=1 ", assignments) + "}\n";
    return script;
}
