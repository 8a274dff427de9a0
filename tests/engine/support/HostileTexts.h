#pragma once

#include <functional>
#include <string>
#include <vector>

#include "RepeatText.h"

// Script texts of every shape a compile must finish quickly on, sized to
// about `bytes`: shared by the compile-bound tests and the compile benchmark.
struct HOSTILE_TEXT
{
    const char* name;
    std::function<std::string(size_t bytes)> script;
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

// Every shape, each building its text at a given size.
inline std::vector<HOSTILE_TEXT> HostileTexts()
{
    const std::string callee = "a = { }\n";
    const std::string sequence = "b = { ";
    return {
        // Squash blow-ups.
        {"squash wide call", [=](size_t bytes)
         { return SquashWideCall(static_cast<int>(bytes / 4), static_cast<int>(bytes / 4)); }},
        {"squash long parameter", [=](size_t bytes)
         { return SquashLongParameter(static_cast<int>(bytes / 2), static_cast<int>(bytes / 4)); }},
        {"squash runs", [=](size_t bytes)
         { return Fill(callee + "a:%a:%b = { }\n" + sequence + "a:1:2 ", "3: 4 ", "}", bytes); }},
        {"call with many parameters",
         [=](size_t bytes) { return Fill(callee + sequence + "a", ":1", " }", bytes); }},
        // Blockquotes.
        {"blockquote of one call letter",
         [=](size_t bytes) { return Fill(callee + sequence + "`", "a", "` }", bytes); }},
        {"blockquote of levels",
         [=](size_t bytes) { return Fill(sequence + "`", "9", "` }", bytes); }},
        {"blockquote of noise",
         [=](size_t bytes) { return Fill(sequence + "`", "?", "` }", bytes); }},
        {"blockquote of blanks",
         [=](size_t bytes) { return Fill(sequence + "`", " ", "` }", bytes); }},
        // Nesting, as deep as the text goes.
        {"nested boxes", [=](size_t bytes) { return Fill(sequence, "{", "", bytes); }},
        {"nested conditions", [=](size_t bytes) { return Fill(sequence, "if(1) ", "", bytes); }},
        {"nested parentheses",
         [=](size_t bytes) { return Fill(sequence + "%a = ", "(", "", bytes); }},
        {"nested functions",
         [=](size_t bytes) { return Fill(sequence + "%a = ", "sin2pi(", "", bytes); }},
        {"nested wraps",
         [=](size_t bytes) { return Fill(sequence + "%a = ", "\\\\(", "", bytes); }},
        {"nested unary minus",
         [=](size_t bytes) { return Fill(sequence + "%a = ", "-", "1 }", bytes); }},
        {"nested brackets", [=](size_t bytes) { return Fill("", "[", "", bytes); }},
        // Long runs of one statement.
        {"empty boxes in a sequence",
         [=](size_t bytes) { return Fill(sequence, "{}", " }", bytes); }},
        {"box calls", [=](size_t bytes) { return Fill(callee + sequence, "a ", "}", bytes); }},
        {"bracketed box calls",
         [=](size_t bytes) { return Fill(callee + sequence, "[a] ", "}", bytes); }},
        {"calls with parameters",
         [=](size_t bytes) { return Fill(callee + sequence, "a:1:2:3 ", "}", bytes); }},
        {"squash values", [=](size_t bytes)
         { return Fill(callee + "a:%a = { }\n" + sequence + "a:1 ", "2 ", "}", bytes); }},
        {"noise", [=](size_t bytes) { return Fill(sequence, "? ", "}", bytes); }},
        {"labels", [=](size_t bytes) { return Fill(sequence, "@loop ", "}", bytes); }},
        {"square commands", [=](size_t bytes) { return Fill(sequence, "sqr(4) ", "}", bytes); }},
        {"assignments", [=](size_t bytes) { return Fill(sequence, "%a = 1 ", "}", bytes); }},
        {"long sum", [=](size_t bytes) { return Fill(sequence + "%a = 1", " + 1", " }", bytes); }},
        {"pushes", [=](size_t bytes) { return Fill(sequence, "push(1) ", "}", bytes); }},
        {"pops", [=](size_t bytes) { return Fill(sequence, "pop(%a) ", "}", bytes); }},
        {"prints", [=](size_t bytes) { return Fill(sequence, "print(1) ", "}", bytes); }},
        {"let words", [=](size_t bytes) { return Fill(sequence, "let ", "}", bytes); }},
        {"conditions", [=](size_t bytes) { return Fill("b = ", "dur(1) ", "{ }", bytes); }},
        {"sequences", [=](size_t bytes) { return Fill("b = ", "{ } ", "", bytes); }},
        {"box definitions", [=](size_t bytes) { return Fill("", "b = { }\n", "", bytes); }},
        {"box parameters", [=](size_t bytes) { return Fill("b", ":%a", " = { }", bytes); }},
        {"box properties", [=](size_t bytes) { return Fill("b", " maxinst(1)", " = { }", bytes); }},
        {"global commands", [=](size_t bytes) { return Fill("", "bpm(120)\n", "", bytes); }},
        {"note bindings",
         [=](size_t bytes) { return Fill(callee, "midikey(0, 127, a)\n", "", bytes); }},
        {"run commands", [=](size_t bytes) { return Fill(callee, "run(a)\n", "", bytes); }},
        {"comments", [=](size_t bytes) { return Fill("", "// a comment\n", "", bytes); }},
        // One long token.
        {"long number", [=](size_t bytes) { return Fill(sequence + "sqr(", "1", ") }", bytes); }},
        {"long name", [=](size_t bytes) { return Fill("", "b", " = { }", bytes); }},
        {"long string",
         [=](size_t bytes) { return Fill(sequence + "sqr(\"", "s", "\") }", bytes); }},
    };
}
