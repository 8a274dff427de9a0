#pragma once

#include <string>
#include <vector>

#include "RepeatText.h"

// Script texts of every shape a compile must finish quickly on, sized to
// about `bytes`: shared by the compile-bound tests and the compile benchmark.
struct HOSTILE_TEXT
{
    const char* name;
    std::string script;
};

// Repeats `unit` between `head` and `tail` until the text is about `bytes` long.
inline std::string Fill(const std::string& head, const std::string& unit, const std::string& tail,
                        size_t bytes)
{
    const size_t room = bytes > head.size() + tail.size() ? bytes - head.size() - tail.size() : 0;
    return head + Repeat(unit, static_cast<int>(room / unit.size())) + tail;
}

// A call with `parameters` parameters, then `values` squash values: each value
// repeats the call.
inline std::string SquashWideCall(int parameters, int values)
{
    return "b = { }\nc = { b" + Repeat(":1", parameters) + " " + Repeat("2 ", values) + "}\n";
}

// A call whose first parameter is a number `digits` long, its last squashed
// `values` times.
inline std::string SquashLongParameter(int digits, int values)
{
    return "b = { }\nc = { b:" + Repeat("7", digits) + ":0 " + Repeat("1 ", values) + "}\n";
}

inline std::vector<HOSTILE_TEXT> HostileTexts(size_t bytes)
{
    const std::string callee = "a = { }\n";
    const std::string sequence = "b = { ";
    return {
        // Squash blow-ups.
        {"squash wide call",
         SquashWideCall(static_cast<int>(bytes / 4), static_cast<int>(bytes / 4))},
        {"squash long parameter",
         SquashLongParameter(static_cast<int>(bytes / 2), static_cast<int>(bytes / 4))},
        {"squash shifts", Fill(callee + "a:%a = { }\n" + sequence + "a:1", ":1", " }", bytes)},
        // Blockquotes.
        {"blockquote of one call letter", Fill(callee + sequence + "`", "a", "` }", bytes)},
        {"blockquote of levels", Fill(sequence + "`", "9", "` }", bytes)},
        {"blockquote of noise", Fill(sequence + "`", "?", "` }", bytes)},
        {"blockquote of blanks", Fill(sequence + "`", " ", "` }", bytes)},
        // Nesting, as deep as the text goes.
        {"nested boxes", Fill(sequence, "{", "", bytes)},
        {"nested conditions", Fill(sequence, "if(1) ", "", bytes)},
        {"nested parentheses", Fill(sequence + "%a = ", "(", "", bytes)},
        {"nested functions", Fill(sequence + "%a = ", "sin2pi(", "", bytes)},
        {"nested wraps", Fill(sequence + "%a = ", "\\\\(", "", bytes)},
        {"nested unary minus", Fill(sequence + "%a = ", "-", "1 }", bytes)},
        {"nested brackets", Fill("", "[", "", bytes)},
        // Long runs of one statement.
        {"empty boxes in a sequence", Fill(sequence, "{}", " }", bytes)},
        {"box calls", Fill(callee + sequence, "a ", "}", bytes)},
        {"bracketed box calls", Fill(callee + sequence, "[a] ", "}", bytes)},
        {"calls with parameters", Fill(callee + sequence, "a:1:2:3 ", "}", bytes)},
        {"squash values", Fill(callee + "a:%a = { }\n" + sequence + "a:1 ", "2 ", "}", bytes)},
        {"noise", Fill(sequence, "? ", "}", bytes)},
        {"labels", Fill(sequence, "@loop ", "}", bytes)},
        {"square commands", Fill(sequence, "sqr(4) ", "}", bytes)},
        {"assignments", Fill(sequence, "%a = 1 ", "}", bytes)},
        {"long sum", Fill(sequence + "%a = 1", " + 1", " }", bytes)},
        {"pushes", Fill(sequence, "push(1) ", "}", bytes)},
        {"pops", Fill(sequence, "pop(%a) ", "}", bytes)},
        {"prints", Fill(sequence, "print(1) ", "}", bytes)},
        {"let words", Fill(sequence, "let ", "}", bytes)},
        {"conditions", Fill("b = ", "dur(1) ", "{ }", bytes)},
        {"sequences", Fill("b = ", "{ } ", "", bytes)},
        {"box definitions", Fill("", "b = { }\n", "", bytes)},
        {"box parameters", Fill("b", ":%a", " = { }", bytes)},
        {"box properties", Fill("b", " maxinst(1)", " = { }", bytes)},
        {"global commands", Fill("", "bpm(120)\n", "", bytes)},
        {"note bindings", Fill(callee, "midikey(0, 127, a)\n", "", bytes)},
        {"run commands", Fill(callee, "run(a)\n", "", bytes)},
        {"comments", Fill("", "// a comment\n", "", bytes)},
        // One long token.
        {"long number", Fill(sequence + "sqr(", "1", ") }", bytes)},
        {"long name", Fill("", "b", " = { }", bytes)},
        {"long string", Fill(sequence + "sqr(\"", "s", "\") }", bytes)},
    };
}
