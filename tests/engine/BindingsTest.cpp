/*
 * Tests how the engine binds note ranges, controllers and keys to boxes, and the MSG_NOTE_BINDING
 * messages it posts. The fixture creates a box named lead in a fresh engine. BindingsTest's helper
 * drains the message queue, checking that each message binds lead and collecting its note. The
 * last test runs GetBoxForNote on one thread against binding and Reset on another.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "model/Box.h"
#include "Engine.h"

namespace
{
class BindingsTest : public ::testing::Test
{
protected:
    BindingsTest() { engine.CreateBox("lead", false, false, nullptr); }

    // Drains every pending message, so a second call sees only the bindings made since the first.
    std::vector<int> BindingMessages()
    {
        std::vector<int> notes;
        ENGINE_MESSAGE message;
        while (engine.PopMessage(message))
        {
            EXPECT_EQ(message.kind, MSG_NOTE_BINDING);
            EXPECT_STREQ(message.text, "lead");
            notes.push_back(message.value);
        }
        return notes;
    }

    CEngine engine{48000};
};
} // namespace

TEST_F(BindingsTest, RangeBindsInRisingOrderWhicheverEndComesFirst)
{
    // Reversed ends still bind 60 up to 64, with one message per note in rising order.
    EXPECT_TRUE(engine.BindNotes(64, 60, "lead"));
    EXPECT_EQ(BindingMessages(), (std::vector<int>{60, 61, 62, 63, 64}));
    EXPECT_EQ(engine.GetBoxForNote(60), "lead");
    EXPECT_EQ(engine.GetBoxForNote(64), "lead");
    EXPECT_EQ(engine.GetBoxForNote(65), "");
}

TEST_F(BindingsTest, LaterBindingReplacesAndUnknownBoxBindsNothing)
{
    engine.CreateBox("bass", false, false, nullptr);
    engine.BindNotes(36, 36, "lead");
    engine.BindNotes(36, 36, "bass");
    EXPECT_EQ(engine.GetBoxForNote(36), "bass");

    // A name that matches no box returns false and binds nothing.
    EXPECT_FALSE(engine.BindNotes(40, 41, "nosuch"));
    EXPECT_EQ(engine.GetBoxForNote(40), "");
    // Pending and nested boxes are no live named boxes.
    // Nested boxes belong to their sequence; this one has none.
    const std::unique_ptr<CBox> nested(engine.CreateBox("", false, false, nullptr));
    EXPECT_FALSE(engine.BindNotes(40, 41, ""));
}

// Only MIDI notes are bound, so a huge range costs 128 bindings at most.
TEST_F(BindingsTest, RangeIsClampedToMidiNotes)
{
    // A row whose low is above its high expects no notes. 200..300 and −5..−1 lie wholly outside
    // 0..127 and bind nothing, yet BindNotes still returns true; 300..126 keeps only 126 and 127.
    struct
    {
        int first;
        int last;
        int low; // expected bound notes: low to high
        int high;
    } const cases[] = {
        {INT_MIN, INT_MAX, 0, 127}, {-3, 1, 0, 1},  {300, 126, 126, 127},
        {200, 300, 1, 0},           {-5, -1, 1, 0},
    };
    for (const auto& c : cases)
    {
        // A fresh engine per case, so the messages and noteBindings hold only this case's
        // bindings.
        CEngine fresh(48000);
        fresh.CreateBox("lead", false, false, nullptr);
        EXPECT_TRUE(fresh.BindNotes(c.first, c.last, "lead"));
        std::vector<int> expected;
        for (int note = c.low; note <= c.high; ++note)
            expected.push_back(note);
        std::vector<int> posted;
        ENGINE_MESSAGE message;
        while (fresh.PopMessage(message))
            posted.push_back(message.value);
        std::vector<int> bound;
        // The bound notes are expected in rising order, just like the posted ones.
        for (const auto& entry : fresh.noteBindings)
            bound.push_back(entry.first);
        EXPECT_EQ(posted, expected) << c.first << ".." << c.last;
        EXPECT_EQ(bound, expected) << c.first << ".." << c.last;
    }
}

TEST_F(BindingsTest, ControllerSetsItsGlobalUnscaled)
{
    // Two controllers drive the same letter M; the global starts at 0.
    engine.BindController(1, 'M');
    engine.BindController(2, 'M');
    VARIABLE_SLOT* m = engine.FindSlot('M');
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Get(), 0.0f);

    // Controller commands take effect only when ProcessCommands drains them, and 127 lands as
    // 127.0.
    engine.PushCommand(CMD_CONTROLLER, "", 0, 1, 127);
    engine.ProcessCommands();
    EXPECT_EQ(m->Get(), 127.0f);
    engine.PushCommand(CMD_CONTROLLER, "", 0, 2, 5);
    engine.PushCommand(CMD_CONTROLLER, "", 0, 3, 99); // no binding
    engine.ProcessCommands();
    // Both commands ran in order; controller 3 has no binding, so M keeps 5.
    EXPECT_EQ(m->Get(), 5.0f);

    // Binding a declared letter again keeps its value.
    engine.BindController(4, 'M');
    EXPECT_EQ(m->Get(), 5.0f);
}

TEST_F(BindingsTest, KeyBindingsNeedNoBox)
{
    // Stored even for an unknown box name; the second call replaces the first.
    engine.BindKey('q', "nosuch");
    engine.BindKey('q', "lead");
    EXPECT_EQ(engine.keyBindings.at('q'), "lead");
}

// The note tracker reads note bindings from the message thread while the
// audio thread compiles and resets.
TEST(ConcurrentNoteBindings, LookupDuringBindAndReset)
{
    CEngine engine(48000);
    std::atomic<bool> stop{false};
    std::thread message(
        [&]
        {
            // Looks up all 128 notes over and over until the main thread stops it, while bindings
            // appear and vanish underneath.
            size_t seen = 0;
            while (!stop.load())
                for (int note = 0; note < 128; ++note)
                    seen += engine.GetBoxForNote(note).size();
            EXPECT_GE(seen, 0u);
        });
    testing::internal::CaptureStdout(); // each reset prints a line
    for (int round = 0; round < 200; ++round)
    {
        // Each round binds all 128 notes to a new lead box, and Reset then clears them.
        engine.CreateBox("lead", false, false, nullptr);
        engine.BindNotes(0, 127, "lead");
        engine.Reset();
    }
    testing::internal::GetCapturedStdout();
    // Set only after the last round, so the reader overlaps every one.
    stop = true;
    message.join();
}
