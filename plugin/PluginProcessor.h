#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CEngine;
class CMidiNoteTracker;

// A box button's request, waiting for the next block.
struct BOX_TRIGGER
{
    std::vector<std::pair<juce::String, juce::String>> parameters; // (letter, typed value)
    int note = 0;
    double velocity = 0.0; // 0 to 1
};

// The plug-in's processor: owns the engine and the note tracker, and is where
// the message thread (editor, keyboard, boxes panel) meets the audio thread.
//
// The audio thread never touches an editor component nor takes a lock that an
// editor's construction holds (JUCE holds its active-editor lock while
// createEditor runs). What it has for the editor lives here: the marks and
// lit keys below, the status text, and the captured note names; the editor's
// timer takes them. The compile log reaches the console through an
// asynchronous callback that looks the editor up on the message thread.
class QuillmoorAudioProcessor : public juce::AudioProcessor,
                                private juce::AsyncUpdater,
                                private juce::ComponentListener
{
public:
    QuillmoorAudioProcessor();
    ~QuillmoorAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    // What the editor reads and changes, on the message thread. Each call
    // takes at most one lock, for one lookup or change, so no caller ever
    // holds two of them.
    float GetBoxHue(const juce::String& boxName);
    // The name of the box bound to the note; empty when none is.
    juce::String GetNoteBoxName(int note) const;
    bool IsBoxBound(const juce::String& boxName) const;
    // The latest box list text; false when the engine has sent none since
    // the last reset.
    bool GetBoxList(juce::String& text) const;
    void QueueBoxTrigger(const juce::String& boxName,
                         const std::vector<std::pair<juce::String, juce::String>>& parameters,
                         int note, double velocity);
    void NoteOn(int note);
    void NoteOff(int note);
    void ResetEngine();
    void StopAllSounds();
    void SetScript(const std::string& text);
    std::string GetScript() const;
    std::string GetStatusText() const;
    // A reset asked for and not yet handed to the engine by a block.
    bool IsResetPending() const { return resetPending.load(); }
    // The next note that entry mode captured for the open editor to type
    // (its name and a space at the caret); false when none waits.
    bool PopCapturedNote(int& note);
    bool IsNoteNameEntry() const { return noteNameEntry.load(); }
    void ToggleNoteNameEntry() { noteNameEntry.store(!noteNameEntry.load()); }

    // The open editor's marks, each cleared as it is taken.
    enum EDITOR_REPAINT
    {
        REPAINT_NONE,
        REPAINT_KEYBOARD,
        REPAINT_ALL, // the keyboard with the rest
    };
    EDITOR_REPAINT TakeRepaint();
    bool TakeBoxListChange();
    // True once after the host restored a script while the editor was open.
    bool TakeScriptRestored();

    // The on-screen keyboard's lit keys, which the audio thread lights too.
    bool IsKeyLit(int note) const;
    void LightKey(int note, bool lit);
    void ClearLitKeys();

    std::unique_ptr<CEngine> engine;
    std::unique_ptr<CMidiNoteTracker> noteTracker;

private:
    struct BLOCK_STATE;

    void FollowHostTempo();
    int PushBoxTriggers();
    int PushRequests(int lastId);
    void ReadMessages(int lastId, BLOCK_STATE& block);
    void HandleMidiEvent(const juce::MidiMessageMetadata& event, BLOCK_STATE& block);
    void ForgetEditorMarks();
    void SetUpOnlyWindow();

    void handleAsyncUpdate() override;
    void componentBeingDeleted(juce::Component& component) override;

    // Shared with the audio thread, each under its own lock held for one
    // insertion or lookup.
    juce::HashMap<int, juce::String> noteToBoxName;
    mutable juce::CriticalSection noteToBoxNameLock;
    juce::SortedSet<juce::String> boundBoxNames;
    mutable juce::CriticalSection boundBoxNamesLock;
    juce::HashMap<int, juce::String> boxListJson; // key 0: the latest box list
    mutable juce::CriticalSection boxListJsonLock;

    std::atomic<bool> noteNameEntry{false};

    // Marks for the open editor: set with release order, taken by its timer
    // with an acquiring exchange. A new editor starts with all of them clear.
    std::atomic<bool> repaintAll{false};
    std::atomic<bool> keyboardChanged{false};
    std::atomic<bool> boxListChanged{false};
    // The host restored a script while the editor was open: the editor
    // reloads its text and relabels itself, so a later recompile cannot send
    // its stale text.
    std::atomic<bool> scriptRestored{false};
    std::array<std::atomic<bool>, 128> litKeys{};

    juce::HashMap<juce::String, BOX_TRIGGER> pendingTriggers;
    juce::CriticalSection pendingTriggersLock;
    juce::HashMap<juce::String, float> boxHues;
    juce::CriticalSection boxHuesLock;
    std::string script;
    mutable juce::CriticalSection scriptLock;
    std::string statusText;
    mutable juce::CriticalSection statusTextLock;
    std::atomic<bool> recompilePending{false};
    float nextHue = 0.0f; // message thread only
    std::atomic<bool> stopPending{false};
    std::atomic<bool> resetPending{false};

    // Editors open now, as the audio thread may ask without a lock.
    std::atomic<int> openEditors{0};

    // Notes captured in entry mode: audio thread writes, message thread reads.
    static constexpr int kCapturedNoteCapacity = 64;
    juce::AbstractFifo capturedNoteFifo{kCapturedNoteCapacity};
    std::array<int, kCapturedNoteCapacity> capturedNotes{};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QuillmoorAudioProcessor)
};
