#pragma once

#include "Engine.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

// Drains an engine's command ring and writes each command as one short line,
// so tests compare what was pushed, in order, as a list of texts:
//   "start tone n60 v64 #1"  a voice start; #k numbers the starts seen so far
//   "release #1"             a release of the voice of start #1 ("release id0": none)
//   "spawn beep n60 v63", "param 1.5", "cc 64=127", "compile <text>", "reset",
//   "killall", or "type N" for anything else.
class CCommandLog
{
public:
    explicit CCommandLog(CEngine& source) : engine(source) {}
    std::vector<std::string> Take();

private:
    std::string Describe(const ENGINE_COMMAND& command);

    CEngine& engine;
    std::map<int, int> startOrdinals; // voice id to the #k of its start
};

// A processor made as the given wrapper makes it.
std::unique_ptr<QuillmoorAudioProcessor> MakeProcessor(juce::AudioProcessor::WrapperType type);
// Runs one block without samples and answers the commands it pushed.
std::vector<std::string> TakeBlockCommands(QuillmoorAudioProcessor& processor);

// A file's bytes exactly as they are on disk, and the same the other way.
std::string Bytes(const juce::File& file);
void WriteBytes(const juce::File& file, const std::string& bytes);

// midikey without a compile: the tracker only looks the note up.
void BindNote(CEngine& engine, int note, const std::string& box);

// Leaves only `freeSlots` slots of the command ring free, with commands of a
// type the engine ignores.
void FillCommandRing(CEngine& engine, int freeSlots);

// The processor's editor, opened and closed as a host's wrapper does.
class CHostedEditor
{
public:
    explicit CHostedEditor(juce::AudioProcessor& owner)
        : processor(owner), editor(owner.createEditorIfNeeded())
    {
    }
    ~CHostedEditor() { Close(); }
    void Close()
    {
        if (editor == nullptr)
            return;
        processor.editorBeingDeleted(editor.get());
        editor.reset();
    }
    juce::AudioProcessorEditor* Get() const { return editor.get(); }

private:
    juce::AudioProcessor& processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

// A processor made as the given wrapper makes it, running at 48 kHz, whose
// blocks the test drives.
class ProcessorTest : public ::testing::Test
{
protected:
    explicit ProcessorTest(
        juce::AudioProcessor::WrapperType type = juce::AudioProcessor::wrapperType_Undefined)
        : ownedProcessor(MakeProcessor(type)), processor(*ownedProcessor)
    {
        processor.prepareToPlay(48000.0, 64);
    }

    // Runs one stereo block and answers its channel 0.
    std::vector<float> RunBlock(int numSamples, juce::MidiBuffer midi = {});
    std::vector<std::string> TakeCommands() { return commandLog.Take(); }
    // Hands the processor a message as the engine sends one, through a block
    // of one sample.
    void DeliverMessage(int kind, const juce::String& text, int value = 0);

    std::unique_ptr<QuillmoorAudioProcessor> ownedProcessor;
    QuillmoorAudioProcessor& processor;
    CCommandLog commandLog{*processor.engine};
    juce::AudioBuffer<float> lastBuffer;
};

// Names parameterised cases after their `name` field.
struct CaseName
{
    template <class CASE> std::string operator()(const ::testing::TestParamInfo<CASE>& test) const
    {
        return test.param.name;
    }
};

juce::MidiBuffer NoteOnAt(int note, int velocity, int position);
juce::MidiBuffer& Add(juce::MidiBuffer& midi, const juce::MidiMessage& message, int position);

// A box of a square wave of period 8 that sounds until released, bound to
// notes 60 and 61: a voice gives +0.1 on its first four samples.
extern const char* const kToneScript;
