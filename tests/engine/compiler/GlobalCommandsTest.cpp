// Global commands: their effects on rate, tempo, bindings, globals and
// queued voice starts, and every message they print.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "model/Box.h"
#include "support/EngineHarness.h"
#include "model/Sequence.h"

namespace
{

// Fixture over the engine harness, whose engine, Compile, Succeeded, Global, noteBindings and
// kRate the tests use. Engine state carries over between Compile calls within one test unless
// Reset is called.
class GlobalCommandsTest : public EngineHarnessTest
{
protected:
    // Compiles without draining the command ring, so queued starts stay
    // inspectable.
    std::vector<std::string> QueuedStarts(const std::string& script)
    {
        // Calls CompileScript directly instead of Compile, then pops the ring until it is empty.
        // Every entry must be a voice start with note 0 and velocity 0, as run queues them. Names
        // come back in queue order, so a caller can check both order and count.
        engine.CompileScript(script.c_str(), 0);
        std::vector<std::string> names;
        ENGINE_COMMAND command;
        while (engine.PopCommand(command))
        {
            EXPECT_EQ(command.type, CMD_START_VOICE);
            EXPECT_EQ(command.note, 0);
            EXPECT_EQ(command.velocity, 0.0f);
            names.emplace_back(command.name);
        }
        return names;
    }

    // Reads the integer value of item 0 in the box's first sequence, first by the sequences map's
    // own order; at() throws if that sequence holds no items.
    int64_t FirstItemValue(const char* boxName)
    {
        CBox* box = engine.FindBox(boxName);
        EXPECT_NE(box, nullptr) << boxName;
        return box->sequences.begin()->second->items.at(0).value.intValue;
    }
};

// One script and the complete log it must leave, every message and any success line alike,
// compared as one string.
struct MessageCase
{
    const char* script;
    const char* log;
};

TEST_F(GlobalCommandsTest, Messages)
{
    // Columns in messages are one past the end of the last token read before the failure: in "bpm
    // 120" the keyword ends at byte 3, so the message says column 4. Some messages stop the
    // compile, while others, such as the not-simulated notes and "Unknown error 17", let it go on
    // to its success line.
    const MessageCase cases[] = {
        {"bpm 120", "LINE 1 COLUMN 4: Expected a '('\n"},
        {"samplerate()", "LINE 1 COLUMN 12: (E1) Expected a numeric constant\n"},
        {"bpm(120 130)", "LINE 1 COLUMN 8: Expected ')' or ','\n"},
        // Commands read a fixed number of parameters: a missing one is sought
        // after the ')', a surplus one is left for the top level.
        {"midikey(60)", "LINE 1 COLUMN 12: Expected '('\n"},
        {"samplerate(5, 6)",
         "LINE 1 COLUMN 13: Syntax error. A global command or a box identifier expected.\n"},
        {"global(%a, 1, 2)",
         "LINE 1 COLUMN 13: Syntax error. A global command or a box identifier expected.\n"},
        {"buffer(512)",
         "LINE 1 COLUMN 12: DAC buffer cycle is not simulated.\n"
         "LINE 1 COLUMN 12: Compilation successful. Parsed 0 boxes and 1 commands.\n"},
        {"framelength(\"x\")",
         "LINE 1 COLUMN 17: FPS cycle is not simulated.\n"
         "LINE 1 COLUMN 17: Compilation successful. Parsed 0 boxes and 1 commands.\n"},
        {"midikey(60, 72, 5)\nbpm(100)",
         "LINE 1 COLUMN 19: ERROR: Unknown error 17\n"
         "LINE 2 COLUMN 9: Compilation successful. Parsed 0 boxes and 2 commands.\n"},
        // A lower-case note is no plain number: it names the box.
        {"a = { }\nmidikey(60, c5, a)",
         "LINE 2 COLUMN 15: ERROR: Unknown error 17\n"
         "LINE 2 COLUMN 15: Syntax error. A global command or a box identifier expected.\n"},
        {"midikey(60, %b)", "LINE 1 COLUMN 16: ERROR: Unknown error 17\n"
                            "LINE 1 COLUMN 16: Compilation successful. Parsed 0 boxes and 1 "
                            "commands.\n"},
        {"midikey(60, late)\nlate = { }", "LINE 1 COLUMN 18: ERROR: unknown box 'late' name\n"},
        // Script text in a message is an argument, never a format.
        {"midikey(60, \"%s%n\")", "LINE 1 COLUMN 20: ERROR: unknown box '%s%n' name\n"},
        // A bad variable stops at once with the parameter's message.
        {"bpm(%$)", "LINE 1 COLUMN 5: (E1) Expected a numeric constant\n"},
        {"bpm(-%$)", "LINE 1 COLUMN 6: (E1) Expected a numeric constant\n"},
        // Parameters that must name something.
        {"global(5)", "LINE 1 COLUMN 10: ERROR: global expects a variable\n"},
        {"global(\"\")", "LINE 1 COLUMN 11: ERROR: global expects a variable\n"},
        {"global(g, 1)", "LINE 1 COLUMN 9: ERROR: global expects a variable\n"},
        {"ccvar(1, 5)", "LINE 1 COLUMN 12: ERROR: ccvar expects a variable\n"},
        {"ccvar(1, \"\")", "LINE 1 COLUMN 13: ERROR: ccvar expects a variable\n"},
        {"pckey(5, a)", "LINE 1 COLUMN 12: ERROR: pckey expects a key and a box name\n"},
        {"pckey(\"\", a)", "LINE 1 COLUMN 13: ERROR: pckey expects a key and a box name\n"},
        {"pckey(\"k\", %a)", "LINE 1 COLUMN 15: ERROR: pckey expects a key and a box name\n"},
        {"run(5)", "LINE 1 COLUMN 7: ERROR: run expects a box name\n"},
        {"run(\"abcdefghijklmnopqrstuvwxyz012345\")",
         "LINE 1 COLUMN 40: ERROR: box text too long for run\n"},
    };
    for (const MessageCase& c : cases)
    {
        // Reset between cases, so boxes, bindings and globals made by one script cannot change the
        // log of the next.
        engine.Reset();
        EXPECT_EQ(Compile(c.script), c.log) << c.script;
    }
}

TEST_F(GlobalCommandsTest, EveryCommandNeedsItsParenthesis)
{
    // keyword is a std::string copy so that keyword.size() can give the column: "bpm 1" fails at
    // column 4 and "samplerate 1" at column 11.
    for (const std::string keyword : {"samplerate", "bpm", "buffer", "framelength", "midikey",
                                      "pckey", "ccvar", "run", "global"})
    {
        EXPECT_EQ(Compile(keyword + " 1"),
                  "LINE 1 COLUMN " + std::to_string(keyword.size() + 1) + ": Expected a '('\n");
    }
}

TEST_F(GlobalCommandsTest, SampleRateFoldsTheConstantsThatFollowIt)
{
    // b is folded under the rate in force before samplerate() and c under the new one, so
    // constants are folded as each box is compiled. 44100.9 is truncated to 44100, and c's 91
    // matches 44100 / 480 = 91.875 truncated.
    ASSERT_TRUE(Succeeded(Compile("b = { sqr(@480) }\nsamplerate(44100.9)\nc = { sqr(@480) }")));
    EXPECT_EQ(engine.sampleRate, 44100);
    EXPECT_EQ(FirstItemValue("b"), 100);
    EXPECT_EQ(FirstItemValue("c"), 91);

    // Unlike the sample rate, the tempo keeps its fraction.
    ASSERT_TRUE(Succeeded(Compile("bpm(115.5)")));
    EXPECT_EQ(engine.beatsPerMinute, 115.5f);
}

// Each script must still compile, because a rejected rate or tempo is dropped without a message.
// samplerate(0.9) is refused because the value is truncated to 0 before the check. The last script
// shows that even a variable just set to 90 gives bpm nothing.
TEST_F(GlobalCommandsTest, RateAndTempoOfZeroOrBelowLeaveTheOldValue)
{
    // A variable counts as 0 here, whatever the global holds.
    const char* const scripts[] = {
        "samplerate(0)", "samplerate(-44100)", "samplerate(0.9)", "samplerate(%r)",
        "bpm(0)",        "bpm(-120)",          "bpm(%t)",         "global(%t, 90)\nbpm(%t)"};
    for (const char* script : scripts)
    {
        // Both values are restored before each script because the engine is not Reset between
        // iterations.
        engine.sampleRate = kRate;
        engine.beatsPerMinute = 120.0f;
        EXPECT_TRUE(Succeeded(Compile(script))) << script;
        EXPECT_EQ(engine.sampleRate, kRate) << script;
        EXPECT_EQ(engine.beatsPerMinute, 120.0f) << script;
    }
}

struct MidikeyCase
{
    const char* command;
    // Inclusive bounds of the notes that must end up bound to square, listed in rising order.
    int first;
    int last;
};

TEST_F(GlobalCommandsTest, MidikeyBindsRangesInRisingOrder)
{
    // The two notes are put in order before binding, so 59, 0 binds the same 60 notes as 0, 59.
    // One note binds only itself, C5 is the upper-case note number 72, 64.9 truncates to 64, and a
    // box may be named as text.
    const MidikeyCase cases[] = {
        {"midikey(0, 59, square)", 0, 59},
        {"midikey(59, 0, square)", 0, 59},
        {"midikey(36, square)", 36, 36},
        {"midikey(60, C5, square)", 60, 72},
        {"midikey(64.9, 60, square)", 60, 64},
        {"midikey(-0, \"square\")", 0, 0},
        // Variables count as 0 even when the global has a value.
        {"midikey(%k, square)", 0, 0},
    };
    for (const MidikeyCase& c : cases)
    {
        engine.Reset();
        // Each script first sets %k to 70 and defines square. The %k case therefore shows the
        // variable read as 0, not 70, and the box lookup succeeds.
        const std::string script = std::string("global(%k, 70)\nsquare = { }\n") + c.command;
        ASSERT_TRUE(Succeeded(Compile(script))) << c.command;
        std::vector<std::pair<int, std::string>> expected;
        for (int note = c.first; note <= c.last; ++note)
            expected.emplace_back(note, "square");
        // Each note must appear once with square in rising order, and the engine's own table must
        // hold the same number of entries.
        EXPECT_EQ(noteBindings, expected) << c.command;
        EXPECT_EQ(engine.noteBindings.size(), expected.size()) << c.command;
    }
}

TEST_F(GlobalCommandsTest, MidikeyFindsBoxesOfEarlierCompilations)
{
    // There is no Reset between the compiles, so the box defined by the first stays known to
    // midikey in the second.
    ASSERT_TRUE(Succeeded(Compile("lead = { }")));
    ASSERT_TRUE(Succeeded(Compile("midikey(48, lead)")));
    EXPECT_EQ(engine.GetBoxForNote(48), "lead");
}

TEST_F(GlobalCommandsTest, PckeyBindsTheFirstByteWithoutLookingTheBoxUp)
{
    // Only the first byte of the key text is bound ("key" gives 'k'). Neither nobox nor other is
    // defined, so the box name is stored unchecked.
    ASSERT_TRUE(Succeeded(Compile("pckey(\"key\", nobox)\npckey(q, \"other\")")));
    const std::map<char, std::string> expected{{'k', "nobox"}, {'q', "other"}};
    EXPECT_EQ(engine.keyBindings, expected);

    // A failing pckey leaves the bindings from the earlier compile in place.
    EXPECT_FALSE(Succeeded(Compile("pckey(5, a)")));
    EXPECT_EQ(engine.keyBindings, expected);
}

TEST_F(GlobalCommandsTest, CcvarBindsAGlobalWrittenAsTextNameOrVariable)
{
    // The controller number may come from a variable: %c holds 7 and binds controller 7, unlike
    // bpm and midikey, where a variable reads as 0. The global may be named as text, as a plain
    // name or as a variable, and each gives its letter.
    ASSERT_TRUE(Succeeded(Compile("ccvar(1, \"M\")\nccvar(2, N)\nccvar(3, %P)\n"
                                  "global(%c, 7)\nccvar(%c, \"Q\")")));
    const std::map<int32_t, char> expected{{1, 'M'}, {2, 'N'}, {3, 'P'}, {7, 'Q'}};
    EXPECT_EQ(engine.controllerBindings, expected);

    // A controller value lands in its bound global unscaled: 127 reads back as 127.0.
    engine.SetControllerValue(1, 127);
    engine.SetControllerValue(3, 5);
    EXPECT_EQ(Global('M'), 127.0f);
    EXPECT_EQ(Global('P'), 5.0f);

    // A rejected ccvar adds nothing and keeps the earlier bindings.
    EXPECT_FALSE(Succeeded(Compile("ccvar(9, 5)")));
    EXPECT_EQ(engine.controllerBindings, expected);
}

struct GlobalCase
{
    // The script to compile, the slot letter to look up afterwards, and the value that slot must
    // then hold.
    const char* script;
    char letter;
    float value;
};

TEST_F(GlobalCommandsTest, GlobalDeclaresAndSets)
{
    // A second global copies the first's current value, and a text value gives 0. A missing value
    // gives 0 only because the previous case's slot was cleared.
    const GlobalCase cases[] = {
        {"global(%a, 2)", 'a', 2.0f},
        {"global(%a, 2)\nglobal(%b, %a)", 'b', 2.0f},
        {"global(%a, ~1)", 'a', 48000.0f},
        {"global(%a, -3.5)", 'a', -3.5f},
        {"global(%a, \"5\")", 'a', 0.0f},
        {"global(%a)", 'a', 0.0f},
        // The letter is the second byte of the text: behind a prefix that is "%".
        {"global(-%a, 5)", '%', 5.0f},
    };
    for (const GlobalCase& c : cases)
    {
        EXPECT_TRUE(Succeeded(Compile(c.script))) << c.script;
        VARIABLE_SLOT* slot = engine.FindSlot(c.letter);
        ASSERT_NE(slot, nullptr) << c.script;
        EXPECT_EQ(slot->Get(), c.value) << c.script;
        // The engine is not Reset between cases, and a global without a value keeps its old one.
        // Clearing the slot here keeps each case independent of the one before it.
        slot->Set(0.0f);
    }
}

TEST_F(GlobalCommandsTest, GlobalWithoutValueKeepsTheValueAcrossCompilations)
{
    // Reading back 60 after the second compile shows that global(%N) declares without overwriting;
    // only an explicit value, even 0, replaces it.
    ASSERT_TRUE(Succeeded(Compile("global(%N, 60)")));
    ASSERT_TRUE(Succeeded(Compile("global(%N)")));
    EXPECT_EQ(Global('N'), 60.0f);
    ASSERT_TRUE(Succeeded(Compile("global(%N, 0)")));
    EXPECT_EQ(Global('N'), 0.0f);
}

TEST_F(GlobalCommandsTest, RunQueuesAStartWithoutLookingTheBoxUp)
{
    // None of later, a or the long name is defined, and "a:60:%x" is queued byte for byte; the
    // 31-byte name is the longest that is accepted.
    EXPECT_EQ(
        QueuedStarts("run(later)\nrun(\"a:60:%x\")\nrun(\"abcdefghijklmnopqrstuvwxyz01234\")"),
        (std::vector<std::string>{"later", "a:60:%x", "abcdefghijklmnopqrstuvwxyz01234"}));
    // One byte more (32) is refused and nothing is queued, matching the "box text too long for
    // run" case in Messages.
    EXPECT_TRUE(QueuedStarts("run(\"abcdefghijklmnopqrstuvwxyz012345\")").empty());
}

TEST_F(GlobalCommandsTest, RunStartsItsVoiceBeforeTheNextSample)
{
    // Through Compile, unlike QueuedStarts, the queued start is taken up, so exactly one voice
    // exists right after compiling.
    ASSERT_TRUE(Succeeded(Compile("a = { sqr(100) }\nrun(a)")));
    ASSERT_EQ(engine.voices.size(), 1u);
}

} // namespace
