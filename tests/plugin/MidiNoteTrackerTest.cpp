// Notes, the sustain pedal and controllers as the commands the tracker pushes.

#include "MidiNoteTracker.h"
#include "ProcessorTestSupport.h"

#include <gmock/gmock.h>

#include <algorithm>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{
// One MIDI input and the commands it must push: 'n' note-on (a, velocity b),
// 'f' note-off (a), 'c' controller a with value b.
struct TRACKER_STEP
{
    // Apply reads 'n' as note-on and 'f' as note-off, and takes any other character as a
    // controller change.
    char action;
    int a;
    int b;
    // Only the commands this one step must push, in order and with the filler removed. An empty
    // list means the step must push nothing at all.
    std::vector<std::string> pushed;
};

struct TRACKER_CASE
{
    const char* name;
    std::vector<TRACKER_STEP> steps;
};

// Each test gets a fresh engine with notes 60 and 62 bound to "tone". Note 61 stays unbound, which
// the UnboundNotePushesNothing case relies on.
class MidiNoteTrackerTest : public ::testing::Test
{
protected:
    MidiNoteTrackerTest()
    {
        // The bindings exist before the tracker sees any note, so every start in the cases names
        // "tone".
        BindNote(engine, 60, "tone");
        BindNote(engine, 62, "tone");
    }

    void Apply(const TRACKER_STEP& step)
    {
        // The step's a and b are passed straight through. For 'f' steps b is not used, and the
        // cases fill it with 0.
        if (step.action == 'n')
            tracker.NoteOn(step.a, step.b);
        else if (step.action == 'f')
            tracker.NoteOff(step.a);
        else
            tracker.ControllerChange(step.a, step.b);
    }

    // The pushed commands without the ring's filler.
    std::vector<std::string> Pushed()
    {
        // The step test expects each call to see only what was pushed since the previous call.
        // That is how each step's commands are checked on their own.
        std::vector<std::string> lines = log.Take();
        // Drops every "type 99" line, so expectations list only what the tracker pushes, however
        // full the ring was made.
        lines.erase(std::remove(lines.begin(), lines.end(), "type 99"), lines.end());
        return lines;
    }

    // Members are initialised in declaration order, so the tracker and the log both get an engine
    // that is already constructed. Keep the engine first.
    CEngine engine{48000};
    CMidiNoteTracker tracker{&engine};
    CCommandLog log{engine};
};

class MidiNoteTrackerCaseTest : public MidiNoteTrackerTest,
                                public ::testing::WithParamInterface<TRACKER_CASE>
{
};
} // namespace

TEST_P(MidiNoteTrackerCaseTest, PushesTheExpectedCommandsStepByStep)
{
    // A reference into the parameter is enough, because the parameter outlives the test body.
    const std::vector<TRACKER_STEP>& steps = GetParam().steps;
    for (size_t i = 0; i < steps.size(); ++i)
    {
        Apply(steps[i]);
        // The step index in the failure message shows which step of the sequence went wrong.
        EXPECT_EQ(Pushed(), steps[i].pushed) << "step " << i;
    }
}

// The pedal holds releases from value 65 upward, and 64 counts as up. In the first case, note-off
// 60 with the pedal at 65 pushes nothing. Then "cc 64=64" releases #1, and a later note-off 60
// finds no voice left to release.
INSTANTIATE_TEST_SUITE_P(
    Cases, MidiNoteTrackerCaseTest,
    ::testing::Values(TRACKER_CASE{"PedalHoldsTheReleaseUntilItGoesUp",
                                   {{'c', 64, 65, {"cc 64=65"}},
                                    {'n', 60, 100, {"start tone n60 v100 #1"}},
                                    {'f', 60, 0, {}},
                                    {'c', 64, 64, {"cc 64=64", "release #1"}},
                                    {'f', 60, 0, {}}}},
                      TRACKER_CASE{"RepeatedNotesUnderThePedalAreReleasedInStartOrder",
                                   {{'c', 64, 127, {"cc 64=127"}},
                                    {'n', 60, 1, {"start tone n60 v1 #1"}},
                                    {'f', 60, 0, {}},
                                    {'n', 60, 127, {"start tone n60 v127 #2"}},
                                    {'f', 60, 0, {}},
                                    {'c', 64, 0, {"cc 64=0", "release #1", "release #2"}}}},
                      TRACKER_CASE{"PedalUpKeepsKeysStillDown",
                                   {{'c', 64, 127, {"cc 64=127"}},
                                    {'n', 60, 100, {"start tone n60 v100 #1"}},
                                    {'f', 60, 0, {}},
                                    {'n', 62, 100, {"start tone n62 v100 #2"}},
                                    {'c', 64, 0, {"cc 64=0", "release #1"}},
                                    {'c', 64, 0, {"cc 64=0"}},
                                    {'f', 62, 0, {"release #2"}}}},
                      TRACKER_CASE{"OneNoteOffReleasesEveryVoiceOfItsNote",
                                   {{'n', 60, 100, {"start tone n60 v100 #1"}},
                                    {'n', 60, 90, {"start tone n60 v90 #2"}},
                                    {'f', 60, 0, {"release #1", "release #2"}},
                                    {'f', 60, 0, {}}}},
                      TRACKER_CASE{"UnboundNotePushesNothing",
                                   {{'n', 61, 100, {}}, {'f', 61, 0, {}}}},
                      TRACKER_CASE{"OtherControllersAreOnlyForwarded",
                                   {{'c', 7, 127, {"cc 7=127"}},
                                    {'n', 60, 100, {"start tone n60 v100 #1"}},
                                    {'f', 60, 0, {"release #1"}}}}),
    CaseName());

// The release follows the voice id recorded at note-on (#1), not note 60's current binding. So
// rebinding the note to "other" in between still releases tone's voice.
TEST_F(MidiNoteTrackerTest, NoteOffReleasesTheVoiceItsNoteStartedAfterARebinding)
{
    tracker.NoteOn(60, 100);
    BindNote(engine, 60, "other");
    tracker.NoteOff(60);
    EXPECT_THAT(Pushed(), ElementsAre("start tone n60 v100 #1", "release #1"));
}

// With the ring full, the start is lost but the note is still tracked, with voice id 0. Its
// note-off therefore pushes "release id0".
TEST_F(MidiNoteTrackerTest, StartLostToAFullRingIsTrackedAsIdZero)
{
    FillCommandRing(engine, 0);
    tracker.NoteOn(60, 100);
    EXPECT_THAT(Pushed(), IsEmpty());
    tracker.NoteOff(60);
    EXPECT_THAT(Pushed(), ElementsAre("release id0"));
}

// The pedal holds each release, so three on/off pairs leave voices #1 (n60), #2 (n62) and #3 (n60)
// waiting for the pedal.
TEST_F(MidiNoteTrackerTest, ReleasesThatFindTheRingFullArePushedLaterInOrder)
{
    tracker.ControllerChange(64, 127);
    for (int note : {60, 62, 60})
    {
        tracker.NoteOn(note, 100);
        tracker.NoteOff(note);
    }
    // The controller and three starts make four commands; none of the held releases is pushed yet.
    EXPECT_EQ(Pushed().size(), 4u);

    // Room for the pedal's controller and one release only.
    FillCommandRing(engine, 2);
    // Two free slots take "cc 64=0" and "release #1"; releases #2 and #3 are kept back.
    tracker.ControllerChange(64, 0);
    EXPECT_THAT(Pushed(), ElementsAre("cc 64=0", "release #1"));

    // Kept releases go before anything the tracker pushes next.
    tracker.NoteOn(62, 100);
    // The next push first empties the kept releases, in the order the test expects, and only then
    // starts #4.
    EXPECT_THAT(Pushed(), ElementsAre("release #3", "release #2", "start tone n62 v100 #4"));

    FillCommandRing(engine, 0);
    tracker.NoteOff(62);
    EXPECT_THAT(Pushed(), IsEmpty());
    // With no new MIDI to trigger it, PushKeptReleases sends the release that was kept back while
    // the ring was full.
    tracker.PushKeptReleases();
    EXPECT_THAT(Pushed(), ElementsAre("release #4"));
}
