/*
 * Gives processor tests a way to run blocks by hand and read back what the processor pushed to its
 * engine. CCommandLog pops the engine's command ring until it is empty and turns each command into
 * one short line. It numbers voice starts so that later releases can name the start they end.
 * RunBlock and TakeBlockCommands call processBlock directly, and DeliverMessage queues an engine
 * message before running a one-sample block so the processor reads it. MakeProcessor sets the
 * wrapper type only around the one construction.
 */
#include "ProcessorTestSupport.h"

#include <cmath>

const char* const kToneScript = "tone = { @loop sqr(8) }\nmidikey(60, 61, tone)\n";

std::vector<std::string> CCommandLog::Take()
{
    std::vector<std::string> lines;
    ENGINE_COMMAND command;
    // Take pops until PopCommand fails, so a second call made straight after returns an empty
    // list.
    while (engine.PopCommand(command))
    {
        lines.push_back(Describe(command));
    }
    return lines;
}

std::string CCommandLog::Describe(const ENGINE_COMMAND& command)
{
    // Velocity is held as a 0..1 float and is scaled back to MIDI steps: 0.5 × 127 = 63.5, which
    // lround turns into "v64".
    const auto velocity = [&] { return std::to_string(std::lround(command.velocity * 127.0f)); };
    switch (command.type)
    {
    case CMD_START_VOICE:
    {
        // The number is the map's size plus one, taken before the insert, so it counts distinct
        // ids: the first start gets #1, the second new id #2. A start that reuses an id overwrites
        // that id's entry and does not grow the map.
        const int ordinal = static_cast<int>(startOrdinals.size()) + 1;
        startOrdinals[command.id] = ordinal;
        return "start " + std::string(command.name) + " n" + std::to_string(command.note) + " v" +
               velocity() + " #" + std::to_string(ordinal);
    }
    case CMD_RELEASE_VOICE:
    {
        const auto start = startOrdinals.find(command.voiceId);
        // A release whose voice id was never logged as a start by this log, for example one
        // started before the log existed, is shown by its raw id.
        if (start == startOrdinals.end())
            return "release id" + std::to_string(command.voiceId);
        return "release #" + std::to_string(start->second);
    }
    case CMD_SPAWN_VOICE:
        return "spawn " + std::string(command.name) + " n" + std::to_string(command.note) + " v" +
               velocity();
    case CMD_PUSH_PARAMETER:
        return "param " + std::string(command.name);
    case CMD_CONTROLLER:
        return "cc " + std::to_string(command.controller) + "=" + std::to_string(command.value);
    case CMD_COMPILE:
        // A null text prints as "compile " with nothing after it.
        return "compile " + std::string(command.text != nullptr ? command.text : "");
    case CMD_RESET:
        return "reset";
    case CMD_KILL_ALL:
        return "killall";
    default:
        // The filler commands of FillCommandRing come out here as "type 99".
        return "type " + std::to_string(command.type);
    }
}

void BindNote(CEngine& engine, int note, const std::string& box)
{
    const std::lock_guard<std::mutex> lock(engine.noteBindingsLock);
    engine.noteBindings[note] = box;
}

void FillCommandRing(CEngine& engine, int freeSlots)
{
    // The free count is the ring size minus its current count, and each push takes one more slot
    // until exactly freeSlots are free.
    constexpr int kIgnoredType = 99;
    while (kCommandRingSize - engine.commands.Count() > freeSlots)
        engine.PushCommand(kIgnoredType, "", 0, 0, 0);
}

std::vector<float> ProcessorTest::RunBlock(int numSamples, juce::MidiBuffer midi)
{
    lastBuffer.setSize(2, numSamples);
    // Clearing matters because the buffer is reused across calls and resized only on a size
    // change, so old samples would otherwise stay in it.
    lastBuffer.clear();
    processor.processBlock(lastBuffer, midi);
    return std::vector<float>(lastBuffer.getReadPointer(0),
                              lastBuffer.getReadPointer(0) + numSamples);
}

void ProcessorTest::DeliverMessage(int kind, const juce::String& text, int value)
{
    processor.engine->PushMessage(kind, text.toRawUTF8(), value);
    // The message sits in the engine until a block runs, and one sample is the smallest block that
    // makes the processor read it.
    RunBlock(1);
}

juce::MidiBuffer& Add(juce::MidiBuffer& midi, const juce::MidiMessage& message, int position)
{
    midi.addEvent(message, position);
    return midi;
}

juce::MidiBuffer NoteOnAt(int note, int velocity, int position)
{
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(velocity)), position);
    return midi;
}

std::unique_ptr<QuillmoorAudioProcessor> MakeProcessor(juce::AudioProcessor::WrapperType type)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin(type);
    auto processor = std::make_unique<QuillmoorAudioProcessor>();
    // The wrapper type only affects the next processor constructed, so it is reset to undefined at
    // once to keep later processors at the default.
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

std::vector<std::string> TakeBlockCommands(QuillmoorAudioProcessor& processor)
{
    // A block of zero samples runs the processor's command side without producing audio. The fresh
    // log starts its numbering at #1, apart from any fixture log.
    juce::AudioBuffer<float> buffer(2, 0);
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
    return CCommandLog(*processor.engine).Take();
}

std::string Bytes(const juce::File& file)
{
    juce::MemoryBlock block;
    // EXPECT rather than ASSERT lets the caller go on with an empty string, since the function
    // returns a value. In WriteBytes the ASSERT only ends that function early.
    EXPECT_TRUE(file.loadFileAsData(block)) << file.getFullPathName();
    return std::string(static_cast<const char*>(block.getData()), block.getSize());
}

void WriteBytes(const juce::File& file, const std::string& bytes)
{
    ASSERT_TRUE(file.replaceWithData(bytes.data(), bytes.size()));
}
