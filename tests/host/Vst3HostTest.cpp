// Loads the built Quillmoor.vst3 as a host would, through JUCE's VST3
// hosting, and talks to it only through the VST3 interfaces.

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace
{
// A square wave of period 8 on notes 60 and 61, sounding until released:
// +0.1 on the first four samples of a voice, -0.1 on the next four.
const char kToneScript[] = "tone = { @loop sqr(8) }\nmidikey(60, 61, tone)\n";
// The rate and block size passed both when the instance is created and to prepareToPlay, so the
// plug-in is never asked to change its setup between the two.
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 256;

juce::File BundleFile()
{
    return juce::File(BRAMBOLD_VST3_BUNDLE);
}

// The state a JUCE host keeps for a VST3 plug-in holds the component's own
// stream in base64; these reach that stream.
juce::MemoryBlock HostStateForComponentStream(const juce::MemoryBlock& stream)
{
    // Builds the form JUCE's setStateInformation reads: an IComponent child holding the stream as
    // base64 under a VST3PluginState element, packed by copyXmlToBinary into JUCE's binary XML.
    juce::XmlElement state("VST3PluginState");
    state.createNewChildElement("IComponent")->addTextElement(stream.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary(state, hostState);
    return hostState;
}

// The inverse of HostStateForComponentStream; if the state does not parse or has no IComponent
// child, it returns an empty block, which then fails the callers' size assertions rather than
// being read.
juce::MemoryBlock ComponentStreamOf(juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation(hostState);
    juce::MemoryBlock stream;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary(hostState.getData(),
                                                          static_cast<int>(hostState.getSize())))
        if (auto* component = xml->getChildByName("IComponent"))
            stream.fromBase64Encoding(component->getAllSubText());
    return stream;
}

// SetUp stops the test before its body if the bundle is missing, does not describe exactly one
// type, or gives no instance, so the bodies may dereference types[0] and instance freely.
class Vst3HostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(BundleFile().isDirectory()) << BundleFile().getFullPathName();
        format.findAllTypesForFile(types, BundleFile().getFullPathName());
        ASSERT_EQ(types.size(), 1);
        instance = CreateInstance();
        ASSERT_NE(instance, nullptr);
    }

    // Uses EXPECT rather than ASSERT because gtest's ASSERT cannot return from a function with a
    // value; a failed creation returns null, which each caller asserts against.
    std::unique_ptr<juce::AudioPluginInstance> CreateInstance()
    {
        juce::String error;
        auto created =
            format.createInstanceFromDescription(*types[0], kSampleRate, kBlockSize, error);
        EXPECT_TRUE(error.isEmpty()) << error;
        return created;
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};
} // namespace

TEST_F(Vst3HostTest, BundleDescribesOneInstrumentOfKestrowe)
{
    const juce::PluginDescription& description = *types[0];
    EXPECT_EQ(description.name, "Brambold VST");
    EXPECT_EQ(description.manufacturerName, "Kestrowe");
    EXPECT_EQ(description.category, "Instrument");
    EXPECT_EQ(description.version, "1.0.0");
    EXPECT_TRUE(description.isInstrument);
    EXPECT_EQ(description.numInputChannels, 0);
    EXPECT_EQ(instance->getName(), "Brambold VST");
    EXPECT_TRUE(instance->acceptsMidi());
    EXPECT_FALSE(instance->producesMidi());
    EXPECT_EQ(instance->getTotalNumInputChannels(), 0);
    EXPECT_EQ(instance->getTotalNumOutputChannels(), 2);
}

TEST_F(Vst3HostTest, ScriptSentThroughTheStatePlaysOnAMidiNote)
{
    // sizeof counts the terminating NUL, so the stream sent is the script followed by one NUL
    // byte.
    const juce::MemoryBlock sent(kToneScript, sizeof kToneScript);
    const juce::MemoryBlock hostState = HostStateForComponentStream(sent);
    instance->setStateInformation(hostState.getData(), static_cast<int>(hostState.getSize()));
    instance->prepareToPlay(kSampleRate, kBlockSize);

    // Cleared because an instrument with no inputs may leave the buffer's contents in place; the
    // check on sample 0 needs silence there.
    juce::AudioBuffer<float> buffer(instance->getTotalNumOutputChannels(), kBlockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)), 0);
    instance->processBlock(buffer, midi);
    instance->releaseResources();

    // The block compiled the script before its first sample; the note played
    // from the sample after its position.
    EXPECT_FLOAT_EQ(buffer.getSample(0, 0), 0.0f);
    // With the voice starting at sample 1, the first half-period of 8 covers samples 1 to 4 and
    // the second covers 5 to 8.
    for (int i = 1; i <= 4; ++i)
        EXPECT_FLOAT_EQ(buffer.getSample(0, i), 0.1f) << i;
    for (int i = 5; i <= 8; ++i)
        EXPECT_FLOAT_EQ(buffer.getSample(0, i), -0.1f) << i;
    // Both output channels must carry the same signal; ASSERT stops at the first sample that
    // differs instead of reporting every one.
    for (int i = 0; i < kBlockSize; ++i)
        ASSERT_EQ(buffer.getSample(1, i), buffer.getSample(0, i)) << i;
}

TEST_F(Vst3HostTest, StateRoundTripsAsTheScriptAndOneNul)
{
    const juce::MemoryBlock sent(kToneScript, sizeof kToneScript);
    const juce::MemoryBlock hostState = HostStateForComponentStream(sent);
    instance->setStateInformation(hostState.getData(), static_cast<int>(hostState.getSize()));

    // JUCE's VST3 layer appends a private block after the processor's bytes.
    const juce::MemoryBlock stream = ComponentStreamOf(*instance);
    // The stream must be longer than what was sent because of that appended block, so only its
    // leading bytes are compared.
    ASSERT_GT(stream.getSize(), sent.getSize());
    EXPECT_EQ(juce::MemoryBlock(stream.getData(), sent.getSize()), sent);

    // The whole saved host state, JUCE's block included, is loaded into a fresh instance to check
    // that the script survives a save and restore.
    juce::MemoryBlock savedHostState;
    instance->getStateInformation(savedHostState);
    auto restored = CreateInstance();
    ASSERT_NE(restored, nullptr);
    restored->setStateInformation(savedHostState.getData(),
                                  static_cast<int>(savedHostState.getSize()));
    const juce::MemoryBlock restoredStream = ComponentStreamOf(*restored);
    ASSERT_GE(restoredStream.getSize(), sent.getSize());
    EXPECT_EQ(juce::MemoryBlock(restoredStream.getData(), sent.getSize()), sent);
}

int main(int argc, char** argv)
{
    // Sets up JUCE's message thread and GUI support for the whole run, which plug-in hosting
    // needs, and keeps them until main returns.
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
