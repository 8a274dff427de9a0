/*
 * Checks two printouts: note names from GetNoteName, and the instance listing the engine prints on
 * command, by capturing stdout and comparing it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "Diagnostics.h"
#include "Engine.h"
#include "runtime/Voice.h"

// Below 12, and for negatives, a note prints as its number; from 12 up the octave is note / 12 -
// 1, so 255 gives octave 20 and 255 % 12 = 3 gives D#.
TEST(NoteNames, OctavesFromMinusOneAreNumbers)
{
    struct
    {
        int note;
        const char* name;
    } const cases[] = {
        {0, "0"},   {11, "11"},  {12, "C0"}, {60, "C4"},   {61, "C#4"},   {69, "A4"},
        {71, "B4"}, {127, "G9"}, {-1, "-1"}, {-13, "-13"}, {255, "D#20"}, {INT_MIN, "-2147483648"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetNoteName(c.note), c.name) << c.note;
}

TEST(InstanceListing, ListsLiveBoxesWithInstancesOnly)
{
    CEngine engine(48000);
    engine.PushCommand(CMD_COMPILE, "idle = { sqr(100) }\nplay = { @loop sqr(100) }", 0, 0, 0);
    engine.PushCommand(CMD_START_VOICE, "play", 0, 60, 127);
    // The compile and start output is captured and dropped, so only the listing is compared below.
    testing::internal::CaptureStdout();
    engine.ProcessCommands();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(engine.voices.size(), 1u);
    const int64_t rootId = engine.voices[0]->rootId;

    testing::internal::CaptureStdout();
    engine.PushCommand(CMD_PRINT_INSTANCES, "", 0, 0, 0);
    engine.ProcessCommands();
    // 'idle' has no instance, so it is left out of the listing.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "*** ALL INSTANCES ***\nBox 'play'\n  Instance " + std::to_string(rootId) +
                  "\nEnd of list\n\n");

    // Each level prints two spaces, and levels 0 and -1 print nothing, which gives four spaces in
    // all.
    testing::internal::CaptureStdout();
    PrintIndent(2);
    PrintIndent(0);
    PrintIndent(-1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "    ");
}
