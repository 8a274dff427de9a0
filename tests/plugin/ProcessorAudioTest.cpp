// Blocks that compile and play a script: when MIDI takes effect, what reaches
// the output channels, and what the engine's messages leave in the processor.

#include "ProcessorTestSupport.h"

#include <gmock/gmock.h>

#include <map>
#include <string>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Pair;

namespace
{
// Samples are compared exactly against this value in the onset and bus tests, so it must match one
// voice at full velocity.
constexpr float kVoiceLevel = 0.1f; // one voice at full level, divided by 10

class ProcessorAudioTest : public ProcessorTest
{
protected:
    // SetScript only queues the script. The one-sample block is what hands the compile to the
    // engine, so the script takes effect only after it.
    void Compile(const std::string& script)
    {
        processor.SetScript(script);
        RunBlock(1);
    }
};

// Every note bound to a box, with the box's name.
std::map<int, std::string> BoundNotes(const QuillmoorAudioProcessor& processor)
{
    // std::map keeps notes sorted, so ElementsAre can compare bound notes in ascending note order.
    std::map<int, std::string> bound;
    // Scans all 128 MIDI notes. An empty name from GetNoteBoxName means the note is unbound.
    for (int note = 0; note < 128; ++note)
        if (const juce::String name = processor.GetNoteBoxName(note); name.isNotEmpty())
            bound[note] = name.toStdString();
    return bound;
}

// Returns the index of the first non-zero sample, or -1 for all silence. The test's ASSERT_GE
// stops before that -1 is used as an index.
int FirstSounding(const std::vector<float>& samples)
{
    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i] != 0.0f)
            return static_cast<int>(i);
    return -1;
}

struct ONSET_CASE
{
    const char* name;
    int position;
    // This index counts across both blocks, so 8 is the second block's first sample.
    int firstSounding; // over two blocks of 8 samples
};

class ProcessorOnsetTest : public ProcessorAudioTest,
                           public ::testing::WithParamInterface<ONSET_CASE>
{
};
} // namespace

TEST_P(ProcessorOnsetTest, NoteOnAtPositionISoundsFromSampleIPlusOne)
{
    Compile(kToneScript);
    // The note-on is stamped at the case's position inside the first eight-sample block.
    std::vector<float> samples = RunBlock(8, NoteOnAt(60, 127, GetParam().position));
    const std::vector<float> next = RunBlock(8);
    samples.insert(samples.end(), next.begin(), next.end());

    const int first = FirstSounding(samples);
    EXPECT_EQ(first, GetParam().firstSounding);
    ASSERT_GE(first, 0);
    EXPECT_FLOAT_EQ(samples[static_cast<size_t>(first)], kVoiceLevel);
}

// Traced from the cases: position 0 sounds from sample 1, and 3 from 4. A position of -2 acts like
// 0 and sounds from 1. Positions 8 and 20 both first sound at index 8, the first sample of the
// second block.
INSTANTIATE_TEST_SUITE_P(Cases, ProcessorOnsetTest,
                         ::testing::Values(ONSET_CASE{"AtZero", 0, 1}, ONSET_CASE{"Inside", 3, 4},
                                           ONSET_CASE{"Negative", -2, 1},
                                           ONSET_CASE{"AtTheBlockLength", 8, 8},
                                           ONSET_CASE{"BeyondTheBlock", 20, 8}),
                         CaseName());

TEST_F(ProcessorAudioTest, NoteOffAtANegativePositionStillReleases)
{
    Compile(kToneScript);
    RunBlock(8, NoteOnAt(60, 127, 0));
    juce::MidiBuffer off;
    // The note-off is stamped one sample before the block starts.
    Add(off, juce::MidiMessage::noteOff(1, 60), -1);
    RunBlock(8, off);
    // A third, silent block shows the note-off at -1 was not dropped.
    EXPECT_THAT(RunBlock(8), ::testing::Each(0.0f));
}

TEST_F(ProcessorAudioTest, EveryOutputChannelCarriesTheMixOfMonoAndStereoBuses)
{
    // Stereo runs first, then mono. Each layout gets its own compile and note, since
    // setBusesLayout is called before Compile.
    for (const auto& set : {juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono()})
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add(set);
        ASSERT_TRUE(processor.setBusesLayout(layout));
        Compile(kToneScript);
        juce::AudioBuffer<float> buffer(set.size(), 8);
        juce::MidiBuffer midi = NoteOnAt(60, 127, 0);
        processor.processBlock(buffer, midi);
        // Stops the note started here so it does not carry into the next layout's blocks.
        processor.StopAllSounds();

        // A note-on at position 0 first sounds at sample 1, so sample 1 of channel 0 carries the
        // full voice level.
        EXPECT_FLOAT_EQ(buffer.getSample(0, 1), kVoiceLevel) << set.getDescription();
        for (int c = 1; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(buffer.getSample(c, i), buffer.getSample(0, i));
    }
}

TEST_F(ProcessorAudioTest, CompileFillsTheSharedMapsAndMarksTheOpenEditor)
{
    // The editor must be open, because the repaint mark at the end is checked; without an open
    // editor the block tests see REPAINT_NONE.
    CHostedEditor editor(processor);
    Compile(kToneScript);

    EXPECT_THAT(processor.GetStatusText(),
                HasSubstr("Compilation successful. Parsed 1 boxes and 1 commands.\n"));
    // kToneScript binds notes 60 and 61 to its one box, "tone".
    EXPECT_THAT(BoundNotes(processor), ElementsAre(Pair(60, "tone"), Pair(61, "tone")));
    EXPECT_TRUE(processor.IsBoxBound("tone"));
    juce::String boxList;
    EXPECT_TRUE(processor.GetBoxList(boxList));
    EXPECT_EQ(boxList, "[\n  { \"Name\": \"tone\" }\n]\n");
    EXPECT_EQ(processor.TakeRepaint(), QuillmoorAudioProcessor::REPAINT_ALL);
    EXPECT_TRUE(processor.TakeBoxListChange());

    // No block runs after the reset, yet the maps are already empty. ResetEngine clears them at
    // once, not when the engine receives the reset.
    processor.ResetEngine();
    EXPECT_THAT(BoundNotes(processor), IsEmpty());
    EXPECT_FALSE(processor.IsBoxBound("tone"));
    EXPECT_FALSE(processor.GetBoxList(boxList));
    // The marks taken above were cleared by TakeRepaint and TakeBoxListChange, so these show that
    // the reset raised them again.
    EXPECT_EQ(processor.TakeRepaint(), QuillmoorAudioProcessor::REPAINT_ALL);
    EXPECT_TRUE(processor.TakeBoxListChange());
}

namespace
{
struct STATUS_CASE
{
    const char* name;
    bool reset;
    bool stop;
    bool logShown;
};

class ProcessorStatusTest : public ProcessorAudioTest,
                            public ::testing::WithParamInterface<STATUS_CASE>
{
};
} // namespace

// The block pushes compile, then reset, then killall, as the block-order test shows. The compile
// log therefore survives only when no later command follows it.
TEST_P(ProcessorStatusTest, CompileLogIsShownOnlyWhenTheCompileWasTheBlocksLastCommand)
{
    processor.SetScript(kToneScript);
    if (GetParam().reset)
        processor.ResetEngine();
    if (GetParam().stop)
        processor.StopAllSounds();
    RunBlock(4);
    if (GetParam().logShown)
        EXPECT_THAT(processor.GetStatusText(), HasSubstr("Compilation successful."));
    else
        EXPECT_THAT(processor.GetStatusText(), IsEmpty());
}

// Only "CompileAlone" keeps the log; both a stop and a reset after the compile leave the status
// text empty.
INSTANTIATE_TEST_SUITE_P(Cases, ProcessorStatusTest,
                         ::testing::Values(STATUS_CASE{"CompileAlone", false, false, true},
                                           STATUS_CASE{"CompileThenStop", false, true, false},
                                           STATUS_CASE{"CompileThenReset", true, false, false}),
                         CaseName());

namespace
{
class CHostTempo : public juce::AudioPlayHead
{
public:
    // Reports 140 bpm on every call, as a host with a steady tempo would.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm(140.0);
        return info;
    }
};
} // namespace

// Compile's own block applies the host tempo before the script's bpm(90), so 90 stands until the
// following block sets 140. With the play head removed, nothing overrides the script's 90.
TEST_F(ProcessorAudioTest, ScriptTempoHoldsUntilTheNextBlockOfAHostWithTempo)
{
    CHostTempo host;
    processor.setPlayHead(&host);
    Compile("bpm(90)\n");
    EXPECT_FLOAT_EQ(processor.engine->beatsPerMinute, 90.0f);
    RunBlock(1);
    EXPECT_FLOAT_EQ(processor.engine->beatsPerMinute, 140.0f);

    processor.setPlayHead(nullptr);
    Compile("bpm(90)\n");
    RunBlock(1);
    EXPECT_FLOAT_EQ(processor.engine->beatsPerMinute, 90.0f);
}
