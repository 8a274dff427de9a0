// The compile blocks the host's audio thread: whatever the text, it compiles
// or is refused with a message after building a bounded amount, and a refused
// compile leaves the engine playing what it had.

#include <gtest/gtest.h>

#include <string>

#include "compiler/CompileLimits.h"
#include "support/EngineHarness.h"
#include "support/HostileTexts.h"
#include "support/RepeatText.h"
#include "support/SequenceDump.h"

using sequence_dump::Calls;
using sequence_dump::FirstSequence;

namespace
{
// The end of a log, as long as `end`.
std::string Tail(const std::string& log, const std::string& end)
{
    // Returns the last end.size() bytes so earlier messages are ignored; a shorter log comes back
    // whole and matches only if equal to end.
    return log.size() > end.size() ? log.substr(log.size() - end.size()) : log;
}

// One box whose sequence is a backtick block of letters nines; the cases show 262144 of them
// compile and 262145 pass the item limit.
std::string Blockquote(int letters)
{
    return "b = { `" + Repeat("9", letters) + "` }";
}

// Letters that name no box: a look-up each, and no item.
std::string UnknownLetters(int letters)
{
    // 524287 letters stay within the look-up limit and 524288 pass it.
    return "b = { `" + Repeat("z", letters) + "` }";
}

// Boxes opened in the deepest sequence that may hold one, each first
// mentioning a variable that no enclosing scope declares: a look-up for the
// mention and one for each of the 67 scopes it looks through.
std::string DeepFirstMentions(int boxes)
{
    // Opens 63 blocks inside b's sequence, puts the given number of if-boxes there and closes all
    // 64; at 68 look-ups each, 7710 boxes need 524280 and stay within 524288, while 7711 need
    // 524348.
    return "b = { " + Repeat("{ ", 63) + Repeat("if(%x) { } ", boxes) + Repeat("} ", 64);
}

// Each case compiles against a harness already playing old, then checks the end of the log and
// that old plays on.
TEST(CompileBounds, HostileTextsCompileOrAreRefusedAndTheOldScriptPlaysOn)
{
    // Each case has a name for the failure message, a script and the log's expected end; limits
    // come in pairs at and just over them, such as 256 box parameters compiling and 300 refused,
    // and 300 sequences of 1000 items passing 262144 in the 263rd.
    const struct
    {
        const char* name;
        std::string script;
        std::string last; // the log's last messages
    } cases[] = {
        // Squash blow-ups: every value repeats the whole call.
        {"a call wider than the stack", SquashWideCall(2200, 2200),
         "LINE 2 COLUMN 520: Too many parameters: more than 256.\n"},
        {"the widest call squashed", SquashWideCall(256, 2200),
         "LINE 2 COLUMN 2562: Too many items: more than 262144 in one script.\n"},
        {"a long parameter squashed", SquashLongParameter(20000, 20000),
         "LINE 2 COLUMN 60013: Compilation successful. Parsed 2 boxes and 0 commands.\n"},
        // Blockquotes: an item per character.
        {"a blockquote at the item limit", Blockquote(262144),
         "LINE 1 COLUMN 262155: Compilation successful. Parsed 1 boxes and 0 commands.\n"},
        {"a blockquote over it", Blockquote(262145),
         "LINE 1 COLUMN 262153: Too many items: more than 262144 in one script.\n"},
        // The playing box's own redefinition, refused: the old one stays.
        {"a redefinition over the item limit", "old = { `" + Repeat("9", 262145) + "` }",
         "LINE 1 COLUMN 262155: Too many items: more than 262144 in one script.\n"},
        {"a blockquote of call letters", "a = { }\nb = { `" + Repeat("a", 300000) + "` }",
         "LINE 2 COLUMN 262153: Too many items: more than 262144 in one script.\n"},
        {"items across sequences", "b = " + Repeat("{ `" + Repeat("9", 1000) + "` } ", 300),
         "LINE 1 COLUMN 263987: Too many items: more than 262144 in one script.\n"},
        // Nesting of every construct that nests.
        {"nested boxes", "b = { " + Repeat("{ ", 100000),
         "LINE 1 COLUMN 134: Boxes nested too deeply.\n"},
        {"nested conditions", "b = { " + Repeat("if(1) { ", 100000),
         "LINE 1 COLUMN 518: Boxes nested too deeply.\n"},
        {"nested parentheses", "b = { %a = " + Repeat("(", 100000),
         "LINE 1 COLUMN 269: Expression nested too deeply.\n"
         "LINE 1 COLUMN 269: Couldn't parse the expression"},
        {"nested brackets", Repeat("[", 100000),
         "LINE 1 COLUMN 2: A box name expected after '['\n"},
        // Long runs of one statement.
        {"boxes", Repeat("b =\n", 40000),
         "LINE 32769 COLUMN 2: Too many boxes: more than 32768 in one script.\n"},
        {"nested boxes in a row", "b = { " + Repeat("{} ", 40000),
         "LINE 1 COLUMN 98307: Too many boxes: more than 32768 in one script.\n"},
        {"sequences", "b = " + Repeat("{ } ", 40000),
         "LINE 1 COLUMN 131076: Too many sequences: more than 32768 in one script.\n"},
        {"box parameters", "b" + Repeat(":%a", 300) + " = { }",
         "LINE 1 COLUMN 770: Too many parameters: more than 256.\n"},
        {"the most box parameters", "b" + Repeat(":%a", 256) + " = { }",
         "LINE 1 COLUMN 776: Compilation successful. Parsed 1 boxes and 0 commands.\n"},
        {"box calls", "a = { }\nb = { " + Repeat("a ", 300000) + "}",
         "LINE 2 COLUMN 524296: Too many items: more than 262144 in one script.\n"},
        {"a long sum", "b = { %a = " + Repeat("1 + ", 300000) + "1 }",
         "LINE 1 COLUMN 1048587: Too many expression terms: more than 262144 in one script.\n"
         "LINE 1 COLUMN 1048587: Couldn't parse the expression"},
        {"terms across expressions", "b = { " + Repeat("%a = 1 + 2 + 3 ", 100000) + "}",
         "LINE 1 COLUMN 1310730: Too many expression terms: more than 262144 in one script.\n"
         "LINE 1 COLUMN 1310730: Couldn't parse the expression"},
        {"commands", "b = { " + Repeat("sqr(4) ", 280000) + "}",
         "LINE 1 COLUMN 1835021: Too many items: more than 262144 in one script.\n"},
        // Warnings lengthen the log posted back.
        {"the most warnings", "b = { " + Repeat("let ", 1024) + "}",
         "LINE 1 COLUMN 4104: Compilation successful. Parsed 1 boxes and 0 commands.\n"},
        {"one warning more", "b = { " + Repeat("let ", 1025) + "}",
         "LINE 1 COLUMN 4106: Too many warnings: more than 1024 in one script.\n"},
        {"notes of ignored commands", Repeat("buffer(1)\n", 600) + Repeat("midikey(1, %a)\n", 600),
         "LINE 1025 COLUMN 15: Too many warnings: more than 1024 in one script.\n"},
        {"note bindings", "a = { }\n" + Repeat("midikey(0, 127, a)\n", 600),
         "LINE 514 COLUMN 19: Too many note bindings: more than 65536 in one script.\n"},
        {"the most note bindings", "a = { }\n" + Repeat("midikey(-5, 500, a)\n", 512),
         "LINE 513 COLUMN 20: Compilation successful. Parsed 1 boxes and 512 commands.\n"},
        {"global commands", Repeat("bpm(120)\n", 100000),
         "LINE 100000 COLUMN 9: Compilation successful. Parsed 0 boxes and 100000 commands.\n"},
        {"comments", Repeat("// a comment\n", 100000),
         "LINE 1 COLUMN 1: Compilation successful. Parsed 0 boxes and 0 commands.\n"},
        // Name look-ups, scopes searched included.
        {"the most name look-ups", UnknownLetters(524287),
         "LINE 1 COLUMN 524298: Compilation successful. Parsed 1 boxes and 0 commands.\n"},
        {"one name look-up more", UnknownLetters(524288),
         "LINE 1 COLUMN 524295: Too many name look-ups: more than 524288 in one script.\n"},
        {"first mentions at the deepest nesting", DeepFirstMentions(7710),
         "LINE 1 COLUMN 85070: Compilation successful. Parsed 1 boxes and 0 commands.\n"},
        {"one first mention more", DeepFirstMentions(7711),
         "LINE 1 COLUMN 84949: Too many name look-ups: more than 524288 in one script.\n"},
        {"the variable of a call's parameter",
         "a = { }\nb = { `" + Repeat("z", 524282) + "` a:%x }",
         "LINE 2 COLUMN 524296: Too many name look-ups: more than 524288 in one script.\n"},
        // Names a host command can carry.
        {"the longest name", std::string(31, 'n') + " = { }",
         "LINE 1 COLUMN 38: Compilation successful. Parsed 1 boxes and 0 commands.\n"},
        {"a name one byte longer", std::string(32, 'n') + " = { }",
         "LINE 1 COLUMN 33: Name too long: more than 31 bytes.\n"},
        {"a long name bound to notes",
         std::string(1000000, 'n') + " = { }\nmidikey(0, 127, " + std::string(1000000, 'n') + ")",
         "LINE 1 COLUMN 1000001: Name too long: more than 31 bytes.\n"},
        {"a long name called", "b = { " + std::string(32, 'n') + " }",
         "LINE 1 COLUMN 39: Name too long: more than 31 bytes.\n"},
        {"a long group name", "[b group(" + std::string(32, 'g') + ")] = { }",
         "LINE 1 COLUMN 43: Name too long: more than 31 bytes.\n"},
        {"a long name bound by midikey", "midikey(0, 127, " + std::string(32, 'n') + ")",
         "LINE 1 COLUMN 50: Name too long: more than 31 bytes.\n"},
        {"a long name bound by pckey", "pckey(k, " + std::string(32, 'n') + ")",
         "LINE 1 COLUMN 43: Name too long: more than 31 bytes.\n"},
        {"a long variable name bound by ccvar", "ccvar(1, \"" + std::string(32, 'M') + "\")",
         "LINE 1 COLUMN 45: Name too long: more than 31 bytes.\n"},
        // Text.
        {"the longest text", Repeat(" ", static_cast<int>(kMaxScriptBytes)),
         "LINE 1 COLUMN 1: Compilation successful. Parsed 0 boxes and 0 commands.\n"},
        {"a text one byte longer", Repeat(" ", static_cast<int>(kMaxScriptBytes) + 1),
         "LINE 1 COLUMN 1: Script too long: more than 2097152 bytes.\n"},
    };
    for (const auto& c : cases)
    {
        // A fresh harness per case, whose old box loops out(1), started before the hostile
        // compile.
        CEngineHarness h("old = { @loop out(1) }");
        const int32_t voice = h.Start("old");
        std::string log;
        // The compile runs inside Quietly; its log is kept for the check.
        CEngineHarness::Quietly([&] { log = h.Compile(c.script); });
        EXPECT_EQ(Tail(log, c.last), c.last) << c.name;
        // Two samples of 1.0 show old's loop still sounding after the compile.
        EXPECT_EQ(h.Render(2), Repeated(1.0f, 2)) << c.name;
        EXPECT_TRUE(h.HasVoice(voice)) << c.name;
        // Killing all voices and starting old again checks that nothing the compile left waiting
        // replaces old once its instance ends; the case redefining old over the item limit is
        // aimed at exactly this.
        h.Command(CMD_KILL_ALL);
        const int32_t again = h.Start("old");
        EXPECT_EQ(h.Render(2), Repeated(1.0f, 2)) << c.name;
        EXPECT_TRUE(h.HasVoice(again)) << c.name;
    }
}
} // namespace
