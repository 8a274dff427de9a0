#pragma once

#include <algorithm>
#include <cmath>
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

// `boxes` empty boxes, a box of `sequences` sequences each calling one of
// them, then every one of them redefined: each redefinition relinks the
// calls of its box in that wide caller.
inline std::string RedefinedCalleesOfWideCaller(int boxes, int sequences)
{
    std::string definitions;
    for (int i = 0; i < boxes; ++i)
        definitions += "x" + std::to_string(i) + " = { }\n";
    std::string caller = "w =";
    for (int i = 0; i < sequences; ++i)
        caller += " { x" + std::to_string(i % boxes) + " }";
    return definitions + caller + "\n" + definitions;
}

// `side` empty boxes, a box of `side` sequences each calling every one of
// them, then every one redefined: as many call sites to relink as items.
inline std::string RedefinedCalleesCalledEverywhere(int side)
{
    std::string definitions;
    std::string calls;
    for (int i = 0; i < side; ++i)
    {
        definitions += "x" + std::to_string(i) + " = { }\n";
        calls += "x" + std::to_string(i) + " ";
    }
    return definitions + "w =" + Repeat(" { " + calls + "}", side) + "\n" + definitions;
}

// Every letter a variable may have.
inline const std::string& VariableLetters()
{
    static const std::string letters =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_";
    return letters;
}

// A condition on each variable letter.
inline std::string ConditionsOnEveryLetter()
{
    std::string conditions;
    for (char letter : VariableLetters())
        conditions += std::string("if(%") + letter + ") ";
    return conditions;
}

// A box with a parameter on every letter, boxes nested `depth` deep in it,
// then boxes whose conditions first mention every letter: each mention looks
// through every enclosing scope, each of which knows every letter, for the
// box that declared it.
inline std::string ScopeLookUps(size_t bytes, int depth)
{
    std::string parameters;
    for (char letter : VariableLetters())
        parameters += std::string(":%") + letter;
    const std::string conditions = ConditionsOnEveryLetter();
    return Fill("b" + parameters + " = { " + Repeat(conditions + "{ ", depth), conditions + "{} ",
                "", bytes);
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
        // Redefinitions of called boxes, as wide as the limits let them.
        {"redefined callees of a wide caller",
         [=](size_t bytes)
         {
             const int sequences = static_cast<int>(std::min<size_t>(16384, bytes / 22));
             return RedefinedCalleesOfWideCaller(sequences / 2, sequences);
         }},
        {"redefined callees called everywhere",
         [=](size_t bytes)
         {
             const int side = static_cast<int>(std::min(510.0, std::sqrt(bytes / 6.0)));
             return RedefinedCalleesCalledEverywhere(side);
         }},
        // Name look-ups.
        // Letters that name no box, each looked up among as many boxes as
        // the rest of the text allows.
        {"blockquote of unknown letters",
         [=](size_t bytes)
         {
             std::string boxes;
             for (int i = 0; i < 32767 && boxes.size() < bytes / 4; ++i)
                 boxes += "x" + std::to_string(i) + " = { }\n";
             return Fill(boxes + sequence + "`", "z", "` }", bytes);
         }},
        {"scope look-ups in conditions", [=](size_t bytes) { return ScopeLookUps(bytes, 63); }},
        {"comments", [=](size_t bytes) { return Fill("", "// a comment\n", "", bytes); }},
        // One long token.
        {"long number", [=](size_t bytes) { return Fill(sequence + "sqr(", "1", ") }", bytes); }},
        {"long name", [=](size_t bytes) { return Fill("", "b", " = { }", bytes); }},
        {"long name bound to notes",
         [=](size_t bytes)
         {
             const std::string name(bytes / 2 - 16, 'b');
             return name + " = { }\nmidikey(0, 127, " + name + ")\n";
         }},
        {"long string",
         [=](size_t bytes) { return Fill(sequence + "sqr(\"", "s", "\") }", bytes); }},
    };
}
