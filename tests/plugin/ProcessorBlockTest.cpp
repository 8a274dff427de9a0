// What one block turns into engine commands: the editor's requests, box
// triggers and MIDI, in order; and what it leaves for the open editor.

#include "ProcessorTestSupport.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{
// Takes an int velocity (0 to 127) and casts it, so a velocity of 0 can build the note-on that
// counts as a note-off.
juce::MidiMessage On(int channel, int note, int velocity)
{
    return juce::MidiMessage::noteOn(channel, note, static_cast<juce::uint8>(velocity));
}
} // namespace

// The order within one block is the box trigger's parameters and spawn, then compile, reset and
// killall, then the MIDI in timestamp order.
TEST_F(ProcessorTest, BlockPushesTriggersThenRequestsThenMidiInOrder)
{
    BindNote(*processor.engine, 60, "tone");
    // The trigger's velocity of 0.5 arrives in the spawn as v63.
    processor.QueueBoxTrigger("beep", {{"a", "9"}}, 60, 0.5);
    // A second click before the block replaces the first.
    processor.QueueBoxTrigger("beep", {{"a", "1"}, {"b", "x"}, {"c", "2.5"}}, 60, 0.5);
    processor.SetScript("abc");
    processor.ResetEngine();
    processor.StopAllSounds();
    juce::MidiBuffer midi;
    Add(midi, On(1, 60, 100), 0);
    Add(midi, juce::MidiMessage::controllerEvent(9, 7, 100), 3);
    Add(midi, On(16, 60, 0), 5); // velocity 0 is a note-off, on any channel

    // A block without samples handles its MIDI after its (empty) sample loop.
    RunBlock(0, midi);

    // Only the second trigger's three parameters appear, in the order they were given. The
    // channel-9 controller is forwarded as "cc 7=100", and the command carries no channel.
    EXPECT_THAT(TakeCommands(), ElementsAre("param 1", "param x", "param 2.5", "spawn beep n60 v63",
                                            "compile abc", "reset", "killall",
                                            "start tone n60 v100 #1", "cc 7=100", "release #1"));
    // A second empty block pushes nothing, so each request is consumed once.
    RunBlock(0);
    EXPECT_THAT(TakeCommands(), IsEmpty());
}

// Two free slots hold compile and reset. The trigger needs five slots, so it is held back whole,
// and so is killall, which comes after compile and reset.
TEST_F(ProcessorTest, RequestsThatFindTheRingFullWaitForTheNextBlock)
{
    FillCommandRing(*processor.engine, 2);
    // Four parameters and a spawn need five slots: none of them is pushed,
    // so no parameter can reach a voice it was not meant for.
    processor.QueueBoxTrigger("beep", {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}}, 60, 0.5);
    processor.SetScript("abc");
    processor.ResetEngine();
    processor.StopAllSounds();

    RunBlock(0);
    std::vector<std::string> first = TakeCommands();
    // Drops the filler lines that occupied all but two slots, leaving only what this block pushed.
    first.erase(first.begin(), first.begin() + kCommandRingSize - 2);
    EXPECT_THAT(first, ElementsAre("compile abc", "reset"));

    RunBlock(0);
    EXPECT_THAT(TakeCommands(), ElementsAre("param 1", "param 2", "param 3", "param 4",
                                            "spawn beep n60 v63", "killall"));
    RunBlock(0);
    EXPECT_THAT(TakeCommands(), IsEmpty());
}

// Value 65 holds the note's release, and value 64 lifts the pedal, pushing the held release right
// after the controller.
TEST_F(ProcessorTest, ControllerSixtyFourAboveSixtyFourHoldsTheRelease)
{
    BindNote(*processor.engine, 60, "tone");
    juce::MidiBuffer midi;
    Add(midi, juce::MidiMessage::controllerEvent(1, 64, 65), 0);
    Add(midi, On(1, 60, 90), 1);
    Add(midi, juce::MidiMessage::noteOff(1, 60), 2);
    Add(midi, juce::MidiMessage::controllerEvent(1, 64, 64), 3);
    RunBlock(0, midi);
    EXPECT_THAT(TakeCommands(),
                ElementsAre("cc 64=65", "start tone n60 v90 #1", "cc 64=64", "release #1"));
}

namespace
{
class CFakePlayHead : public juce::AudioPlayHead
{
public:
    // An empty Optional stands for a host that reports no position at all.
    juce::Optional<PositionInfo> getPosition() const override { return position; }
    juce::Optional<PositionInfo> position;
};

struct TEMPO_CASE
{
    const char* name;
    bool playHead;
    bool position;
    bool bpm;
    float expected;
};
} // namespace

class ProcessorTempoTest : public ProcessorTest, public ::testing::WithParamInterface<TEMPO_CASE>
{
};

// The engine tempo changes only when the play head exists, has a position, and that position
// carries a bpm. In every other case the 99 set just before the block remains.
TEST_P(ProcessorTempoTest, HostTempoReplacesTheEngineTempoOnlyWhenReported)
{
    const TEMPO_CASE& tempoCase = GetParam();
    CFakePlayHead playHead;
    if (tempoCase.position)
    {
        juce::AudioPlayHead::PositionInfo info;
        if (tempoCase.bpm)
            info.setBpm(140.5);
        playHead.position = info;
    }
    if (tempoCase.playHead)
        processor.setPlayHead(&playHead);
    // Set directly on the engine and not through a block, so the single block below is the only
    // chance for the host tempo to replace it.
    processor.engine->SetBeatsPerMinute(99.0f);

    RunBlock(0);

    EXPECT_FLOAT_EQ(processor.engine->beatsPerMinute, tempoCase.expected);
    // The play head is a local of this body, so the processor must not keep pointing at it after
    // the body ends.
    processor.setPlayHead(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProcessorTempoTest,
                         ::testing::Values(TEMPO_CASE{"NoPlayHead", false, false, false, 99.0f},
                                           TEMPO_CASE{"NoPosition", true, false, false, 99.0f},
                                           TEMPO_CASE{"PositionWithoutBpm", true, true, false,
                                                      99.0f},
                                           TEMPO_CASE{"Bpm", true, true, true, 140.5f}),
                         CaseName());

// Keys are lit, and the keyboard marked for repaint, only while an editor is open. Closing the
// editor turns both off again.
TEST_F(ProcessorTest, MidiLightsKeysOfTheOpenEditorOnly)
{
    RunBlock(0, NoteOnAt(60, 100, 0));
    EXPECT_FALSE(processor.IsKeyLit(60));
    EXPECT_EQ(processor.TakeRepaint(), QuillmoorAudioProcessor::REPAINT_NONE);

    CHostedEditor editor(processor);
    RunBlock(0, NoteOnAt(61, 100, 0));
    EXPECT_TRUE(processor.IsKeyLit(61));
    EXPECT_EQ(processor.TakeRepaint(), QuillmoorAudioProcessor::REPAINT_KEYBOARD);

    // Velocity 0 unlights the key and marks the keyboard again.
    RunBlock(0, NoteOnAt(61, 0, 0));
    EXPECT_FALSE(processor.IsKeyLit(61));
    EXPECT_EQ(processor.TakeRepaint(), QuillmoorAudioProcessor::REPAINT_KEYBOARD);

    editor.Close();
    RunBlock(0, NoteOnAt(62, 100, 0));
    EXPECT_FALSE(processor.IsKeyLit(62));
    EXPECT_EQ(processor.TakeRepaint(), QuillmoorAudioProcessor::REPAINT_NONE);
}

// In entry mode the block pushes nothing and lights no key. Only the last note-on with a real
// velocity is kept, here 67. The velocity-0 note 69, the note-off and the controller are not
// captured.
TEST_F(ProcessorTest, EntryModeTypesTheBlocksLastNoteOnAndPlaysNothing)
{
    for (int note = 60; note < 70; ++note)
        BindNote(*processor.engine, note, "tone");
    CHostedEditor editor(processor);
    processor.ToggleNoteNameEntry();
    juce::MidiBuffer midi;
    Add(midi, On(1, 64, 100), 0);
    Add(midi, On(1, 67, 100), 1);
    Add(midi, On(1, 69, 0), 2);
    Add(midi, juce::MidiMessage::noteOff(1, 62), 2);
    Add(midi, juce::MidiMessage::controllerEvent(1, 1, 5), 3);

    RunBlock(0, midi);

    EXPECT_THAT(TakeCommands(), IsEmpty());
    int note = 0;
    ASSERT_TRUE(processor.PopCapturedNote(note));
    EXPECT_EQ(note, 67);
    EXPECT_FALSE(processor.PopCapturedNote(note));
    EXPECT_FALSE(processor.IsKeyLit(67));
    EXPECT_EQ(processor.TakeRepaint(), QuillmoorAudioProcessor::REPAINT_NONE);
}

// Entry mode swallows the MIDI even with no editor open: nothing is captured and nothing is
// played.
TEST_F(ProcessorTest, EntryModeWithoutAnEditorRecordsNothing)
{
    BindNote(*processor.engine, 64, "tone");
    processor.ToggleNoteNameEntry();
    RunBlock(0, NoteOnAt(64, 100, 0));
    int note = 0;
    EXPECT_FALSE(processor.PopCapturedNote(note));
    EXPECT_THAT(TakeCommands(), IsEmpty());
}

// The note-off sent during entry mode is swallowed. Voice #1 stays tracked, and the first note-off
// after leaving entry mode releases it.
TEST_F(ProcessorTest, NoteHeldAcrossEntryModeIsReleasedByANoteOffAfterIt)
{
    BindNote(*processor.engine, 60, "tone");
    RunBlock(0, NoteOnAt(60, 100, 0));
    processor.ToggleNoteNameEntry();
    RunBlock(0, NoteOnAt(60, 0, 0));
    EXPECT_THAT(TakeCommands(), ElementsAre("start tone n60 v100 #1"));

    processor.ToggleNoteNameEntry();
    RunBlock(0, NoteOnAt(60, 0, 0));
    EXPECT_THAT(TakeCommands(), ElementsAre("release #1"));
}

// Each new name takes the next step of 0.17, and a repeated name gets its stored hue back. After
// the reset, names are forgotten but the count goes on, so "d" gets 0.51 and "a", now new again,
// gets 0.68.
TEST_F(ProcessorTest, HuesGrowBy017PerNewNameAndKeepGrowingAfterAReset)
{
    EXPECT_NEAR(processor.GetBoxHue("a"), 0.0f, 1e-6f);
    EXPECT_NEAR(processor.GetBoxHue("b"), 0.17f, 1e-6f);
    EXPECT_NEAR(processor.GetBoxHue("a"), 0.0f, 1e-6f);
    EXPECT_NEAR(processor.GetBoxHue("c"), 0.34f, 1e-6f);

    processor.ResetEngine();

    EXPECT_NEAR(processor.GetBoxHue("d"), 0.51f, 1e-6f);
    EXPECT_NEAR(processor.GetBoxHue("a"), 0.68f, 1e-6f);
}

// Uses a processor of its own and runs no block; only the layout check and the bus setup are
// tested.
TEST(ProcessorBusesTest, OnlyMonoOrStereoOutputIsSupported)
{
    QuillmoorAudioProcessor processor;
    const auto supports = [&](const juce::AudioChannelSet& set)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add(set);
        return processor.checkBusesLayoutSupported(layout);
    };
    EXPECT_TRUE(supports(juce::AudioChannelSet::mono()));
    EXPECT_TRUE(supports(juce::AudioChannelSet::stereo()));
    EXPECT_FALSE(supports(juce::AudioChannelSet::create5point1()));
    EXPECT_FALSE(supports(juce::AudioChannelSet::quadraphonic()));
    EXPECT_EQ(processor.getTotalNumInputChannels(), 0);
    EXPECT_EQ(processor.getBus(false, 0)->getName(), "Output");
}
