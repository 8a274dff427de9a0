/*
 * Connects the host's audio thread with the editor's message thread around one engine. The
 * editor's requests arrive as flags, a pending-trigger map or guarded fields. Each processBlock
 * turns them into engine commands in a fixed order, renders one mono sample at a time and feeds
 * incoming MIDI to the note tracker. It reads engine messages into guarded maps, then raises marks
 * for the editor's timer to take. Status replies reach the editor through an async update. The
 * script is the only state saved to or restored from the host.
 */
#include "PluginProcessor.h"

#include "Engine.h"
#include "MidiNoteTracker.h"
#include "PluginEditor.h"
#include "SafeConvert.h"

#include <cstring>

namespace
{
// Hue added for each newly named box: the first three names get 0, 0.17 and 0.34.
constexpr float kHueStep = 0.17f;
constexpr int kKeyCount = 128;
} // namespace

// What one block gathers while it runs, acted on after its last sample.
struct QuillmoorAudioProcessor::BLOCK_STATE
{
    // Sampled once at the block's start; when false, every mark gathered below is dropped at the
    // end.
    bool editorShown = false;
    // While set, MIDI is only captured for note-name entry and never reaches the tracker.
    bool noteNameEntry = false;
    bool bindingMark = false;
    bool boxListMark = false;
    // -1 means no note was captured; a later note-on in the same block overwrites an earlier one,
    // so at most one note per block reaches the editor.
    int capturedNote = -1;
};

QuillmoorAudioProcessor::QuillmoorAudioProcessor()
    : AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true))
{
    // The rate read here is replaced by the host's rate in prepareToPlay.
    engine.reset(CreateEngine(TruncToInt32(getSampleRate())));
    // The tracker is given the engine's raw pointer, so it must not outlive the engine.
    noteTracker = std::make_unique<CMidiNoteTracker>(engine.get());
}

QuillmoorAudioProcessor::~QuillmoorAudioProcessor()
{
    // Cancelled first, so no queued handleAsyncUpdate runs on a half-destroyed processor.
    cancelPendingUpdate();
    // The tracker goes before the engine it points into.
    noteTracker.reset();
    engine.reset();
}

const juce::String QuillmoorAudioProcessor::getName() const
{
    return "Brambold VST";
}

void QuillmoorAudioProcessor::prepareToPlay(double sampleRate, int)
{
    engine->SetSampleRate(TruncToInt32(sampleRate));
}

void QuillmoorAudioProcessor::releaseResources() {}

void QuillmoorAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer,
                                           juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;
    const int outputChannels = juce::jmin(getTotalNumOutputChannels(), buffer.getNumChannels());
    // Gathers what this block learns; acted on only after every sample is rendered.
    BLOCK_STATE block;
    block.editorShown = openEditors.load(std::memory_order_acquire) > 0;
    block.noteNameEntry = noteNameEntry.load(std::memory_order_relaxed);

    // Commands are queued before rendering: tempo, then kept releases, then box triggers, then
    // compile, reset and stop requests. lastId ends as the id of the last command pushed, or 0
    // when the last push failed.
    FollowHostTempo();
    noteTracker->PushKeptReleases();
    int lastId = PushBoxTriggers();
    lastId = PushRequests(lastId);

    const int numSamples = buffer.getNumSamples();
    float* channel0 = outputChannels > 0 ? buffer.getWritePointer(0) : nullptr;
    auto event = midiMessages.cbegin();
    const auto end = midiMessages.cend();
    // The engine renders mono into channel 0 one sample at a time, so MIDI can be applied at its
    // sample position. An event at position p is handled after sample p is rendered, so it first
    // affects sample p+1.
    for (int i = 0; i < numSamples; ++i)
    {
        float sample = 0.0f;
        engine->RenderSample(sample);
        if (channel0 != nullptr)
            channel0[i] = sample;
        // Engine messages are read once per block, after the first sample; a block of zero samples
        // reads none.
        if (i == 0)
            ReadMessages(lastId, block);
        // Events at negative positions count as position 0, so no note-off is lost.
        for (; event != end && (*event).samplePosition <= i; ++event)
            HandleMidiEvent(*event, block);
    }
    // Events at or beyond the block's length are still handled, after the last sample.
    for (; event != end; ++event)
        HandleMidiEvent(*event, block);

    // Other output channels get copies of the mono channel 0.
    for (int c = 1; c < outputChannels; ++c)
        buffer.copyFrom(c, 0, buffer, 0, 0, numSamples);

    if (!block.editorShown)
        return;
    if (block.bindingMark)
        repaintAll.store(true, std::memory_order_release);
    if (block.boxListMark)
        boxListChanged.store(true, std::memory_order_release);
    if (block.capturedNote >= 0)
    {
        // If the FIFO is full, the captured note is dropped.
        const auto write = capturedNoteFifo.write(1);
        if (write.blockSize1 > 0)
            capturedNotes[static_cast<size_t>(write.startIndex1)] = block.capturedNote;
    }
}

// Leaves the engine's tempo unchanged when there is no play head, no position, or no tempo from
// the host.
void QuillmoorAudioProcessor::FollowHostTempo()
{
    auto* host = getPlayHead();
    if (host == nullptr)
        return;
    const auto position = host->getPosition();
    if (!position.hasValue())
        return;
    if (const auto bpm = position->getBpm())
        engine->SetBeatsPerMinute(static_cast<float>(*bpm));
}

// Moves queued box-button triggers into the engine's command ring and returns the id of the last
// spawn pushed. Returns 0 when nothing was queued or the last trigger visited had no room.
int QuillmoorAudioProcessor::PushBoxTriggers()
{
    juce::HashMap<juce::String, BOX_TRIGGER> triggers;
    {
        const juce::ScopedLock sl(pendingTriggersLock);
        if (pendingTriggers.size() == 0)
            return 0;
        // Swapping empties the shared map under its lock, so the pushes below run without holding
        // it and new clicks can queue meanwhile.
        pendingTriggers.swapWith(triggers);
    }
    int lastId = 0;
    std::vector<std::pair<juce::String, BOX_TRIGGER>> waiting;
    for (juce::HashMap<juce::String, BOX_TRIGGER>::Iterator entry(triggers); entry.next();)
    {
        const juce::String& boxName = entry.getKey();
        const BOX_TRIGGER& trigger = entry.getValue();
        // One command per parameter plus the spawn: two parameters need 3 free slots.
        const int needed = static_cast<int>(trigger.parameters.size()) + 1;
        // The tracker is the only other producer (the on-screen keyboard):
        // under its lock, the room counted here is still there for the spawn,
        // and no start lands between the parameters and their spawn.
        const juce::ScopedLock sl(noteTracker->GetLock());
        // A trigger larger than the whole ring can never fit and is dropped rather than kept
        // waiting.
        if (kCommandRingSize - engine->commands.Count() < needed)
        {
            lastId = 0;
            if (needed <= kCommandRingSize)
                waiting.emplace_back(boxName, trigger);
            continue;
        }
        for (const auto& parameter : trigger.parameters)
            engine->PushCommand(CMD_PUSH_PARAMETER, parameter.second.toRawUTF8(), 0, 0, 0);
        lastId = engine->PushCommand(CMD_SPAWN_VOICE, boxName.toRawUTF8(), 0, trigger.note,
                                     TruncToInt32(trigger.velocity * 127.0));
    }
    // A trigger without room waits for the next block, unless a newer click
    // on the same button came in meanwhile.
    if (!waiting.empty())
    {
        // Triggers are put back only when no newer one for the same box arrived during the pushes.
        const juce::ScopedLock sl(pendingTriggersLock);
        for (const auto& [boxName, trigger] : waiting)
            if (!pendingTriggers.contains(boxName))
                pendingTriggers.set(boxName, trigger);
    }
    return lastId;
}

// Pushes at most one compile, one reset and one kill-all per block, in that order. When a load
// sets both compile and reset, the reset follows the compile. PushCommand returning 0 is taken as
// a ring with no room. The returned id is the last command pushed, so a failed later push clears
// an earlier id.
int QuillmoorAudioProcessor::PushRequests(int lastId)
{
    // Each flag is taken before its push, so a request made during the push
    // waits for the next block; a push that found the ring full is asked again.
    if (recompilePending.exchange(false))
    {
        lastId = engine->PushCommand(CMD_COMPILE, GetScript().c_str(), 0, 0, 0);
        if (lastId == 0)
            recompilePending.store(true);
    }
    if (resetPending.exchange(false))
    {
        lastId = engine->PushCommand(CMD_RESET, "", 0, 0, 0);
        if (lastId == 0)
            resetPending.store(true);
    }
    if (stopPending.exchange(false))
    {
        lastId = engine->PushCommand(CMD_KILL_ALL, "", 0, 0, 0);
        if (lastId == 0)
            stopPending.store(true);
    }
    return lastId;
}

// Drains every message the engine has queued. A reply counts only when it answers lastId, the last
// command pushed this block; replies to earlier or older commands are skipped.
void QuillmoorAudioProcessor::ReadMessages(int lastId, BLOCK_STATE& block)
{
    ENGINE_MESSAGE message;
    while (engine->PopMessage(message))
    {
        if (message.replyId != 0)
        {
            if (message.replyId != lastId)
                continue;
            // Copied out of the message and swapped in, so the lock is held only for the swap.
            std::string text(message.text);
            {
                const juce::ScopedLock sl(statusTextLock);
                statusText.swap(text);
            }
            // The editor is reached only through the async update, never from this thread.
            if (openEditors.load(std::memory_order_acquire) > 0)
                triggerAsyncUpdate();
            continue;
        }
        const juce::String text = juce::String::fromUTF8(message.text);
        // A binding is stored under its note and its box name is marked bound; neither is ever
        // removed here, only by ResetEngine.
        if (message.kind == MSG_NOTE_BINDING)
        {
            {
                const juce::ScopedLock sl(noteToBoxNameLock);
                noteToBoxName.set(message.value, text);
            }
            {
                const juce::ScopedLock sl(boundBoxNamesLock);
                boundBoxNames.add(text);
            }
            block.bindingMark = true;
        }
        else if (message.kind == MSG_BOX_LIST)
        {
            const juce::ScopedLock sl(boxListJsonLock);
            // Only the latest list is kept, under key 0; a newer one replaces it.
            boxListJson.set(0, text);
            block.boxListMark = true;
        }
    }
}

// Example: bytes 0x93 0x3C 0x00 give status 0x90 with data2 0, so key 60 is released. Status bytes
// other than note-on, note-off and controller change are ignored.
void QuillmoorAudioProcessor::HandleMidiEvent(const juce::MidiMessageMetadata& event,
                                              BLOCK_STATE& block)
{
    if (event.numBytes < 1)
        return;
    // The channel is ignored.
    const int status = event.data[0] & 0xF0;
    // Missing data bytes read as 0, so a one-byte note-on counts as a note-off.
    const int data1 = event.numBytes > 1 ? event.data[1] : 0;
    const int data2 = event.numBytes > 2 ? event.data[2] : 0;
    const bool noteOn = status == 0x90 && data2 > 0;
    const bool noteOff = status == 0x80 || (status == 0x90 && data2 == 0);

    if (block.noteNameEntry)
    {
        // In entry mode only the pitch of a note-on is kept; note-offs and controllers are
        // swallowed.
        if (noteOn)
            block.capturedNote = data1;
        return;
    }
    if (noteOn || noteOff)
    {
        if (noteOn)
            noteTracker->NoteOn(data1, data2);
        else
            noteTracker->NoteOff(data1);
        // A data byte may exceed 127, so the check keeps the index inside litKeys.
        if (block.editorShown && data1 < kKeyCount)
        {
            litKeys[static_cast<size_t>(data1)].store(noteOn, std::memory_order_release);
            keyboardChanged.store(true, std::memory_order_release);
        }
    }
    else if (status == 0xB0)
        noteTracker->ControllerChange(data1, data2);
}

double QuillmoorAudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
}
bool QuillmoorAudioProcessor::acceptsMidi() const
{
    return true;
}
bool QuillmoorAudioProcessor::producesMidi() const
{
    return false;
}
bool QuillmoorAudioProcessor::isMidiEffect() const
{
    return false;
}
bool QuillmoorAudioProcessor::hasEditor() const
{
    return true;
}
int QuillmoorAudioProcessor::getNumPrograms()
{
    return 1;
}
int QuillmoorAudioProcessor::getCurrentProgram()
{
    return 0;
}
void QuillmoorAudioProcessor::setCurrentProgram(int) {}
const juce::String QuillmoorAudioProcessor::getProgramName(int)
{
    return {};
}
void QuillmoorAudioProcessor::changeProgramName(int, const juce::String&) {}

// Both mono and stereo outputs are accepted, because processBlock copies channel 0 into every
// other channel.
bool QuillmoorAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

// Marks left over from an earlier editor are cleared before the new one opens. The open count
// rises here and falls in componentBeingDeleted, which is why the processor listens to the editor.
juce::AudioProcessorEditor* QuillmoorAudioProcessor::createEditor()
{
    ForgetEditorMarks();
    auto* editor = new QuillmoorAudioProcessorEditor(*this);
    // The standalone window is set up only in the standalone wrapper; in a host, this is skipped.
    if (wrapperType == wrapperType_Standalone)
    {
        SetUpOnlyWindow();
        editor->documentLabel = "<new file>";
    }
    else
    {
        editor->documentLabel = "<new instance>";
    }
    editor->addComponentListener(this);
    // Counted only after construction; until then the audio thread treats the editor as closed.
    openEditors.fetch_add(1, std::memory_order_release);
    return editor;
}

void QuillmoorAudioProcessor::ForgetEditorMarks()
{
    repaintAll.store(false);
    keyboardChanged.store(false);
    boxListChanged.store(false);
    scriptRestored.store(false);
    ClearLitKeys();
    int note = 0;
    // Drains every captured note still queued.
    while (PopCapturedNote(note))
    {
    }
}

void QuillmoorAudioProcessor::SetUpOnlyWindow()
{
    // Acts only when exactly one top-level window exists, taken to be the standalone window.
    if (juce::TopLevelWindow::getNumTopLevelWindows() != 1)
        return;
    if (auto* window =
            dynamic_cast<juce::DocumentWindow*>(juce::TopLevelWindow::getTopLevelWindow(0)))
    {
        // On Linux the standalone window has no window-manager frame already;
        // what remains is JUCE's own title bar, which the editor's title strip
        // replaces.
        window->setTitleBarHeight(0);
        window->setResizable(false, false);
        // When the window gets the display's focus back (after a dialog, say)
        // the component focused inside it keeps the keyboard focus; a window
        // that wanted the focus would take it for itself, and typing would
        // go nowhere.
        window->setWantsKeyboardFocus(false);
    }
}

void QuillmoorAudioProcessor::componentBeingDeleted(juce::Component&)
{
    openEditors.fetch_sub(1, std::memory_order_release);
}

void QuillmoorAudioProcessor::handleAsyncUpdate()
{
    // Looked up here, on the message thread, so no closed editor is reached.
    if (auto* editor = getActiveEditor())
        editor->handleCommandMessage(0);
}

void QuillmoorAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    // In the standalone wrapper no state is saved or restored.
    if (wrapperType == wrapperType_Standalone)
        return;
    const std::string text = GetScript();
    // An existing block is only grown, never shrunk; the NUL written after the text marks where
    // setStateInformation stops reading.
    if (destData.getSize() < text.size() + 1)
        destData.setSize(text.size() + 1);
    destData.copyFrom(text.c_str(), 0, text.size() + 1);
}

void QuillmoorAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    if (wrapperType == wrapperType_Standalone)
        return;
    std::string text;
    if (data != nullptr && sizeInBytes > 0)
    {
        const auto* bytes = static_cast<const char*>(data);
        const auto size = static_cast<size_t>(sizeInBytes);
        // Text ends at the first NUL or at the block's end: the 7 bytes "abc", NUL, "xyz" restore
        // "abc".
        const auto* nul = static_cast<const char*>(std::memchr(bytes, 0, size));
        text.assign(bytes, nul != nullptr ? static_cast<size_t>(nul - bytes) : size);
    }
    // Marks the script for recompiling in the next block; a null or empty block restores an empty
    // script.
    SetScript(text);
    if (openEditors.load(std::memory_order_acquire) > 0)
        scriptRestored.store(true, std::memory_order_release);
}

// Assigns a hue the first time a name is asked for; the same name keeps it until ResetEngine
// clears the map. nextHue is not reset, so names seen after a reset get new hues.
float QuillmoorAudioProcessor::GetBoxHue(const juce::String& boxName)
{
    const juce::ScopedLock sl(boxHuesLock);
    if (!boxHues.contains(boxName))
    {
        boxHues.set(boxName, nextHue);
        nextHue += kHueStep;
    }
    return boxHues[boxName];
}

juce::String QuillmoorAudioProcessor::GetNoteBoxName(int note) const
{
    const juce::ScopedLock sl(noteToBoxNameLock);
    // An unbound note gives an empty string.
    return noteToBoxName[note];
}

bool QuillmoorAudioProcessor::IsBoxBound(const juce::String& boxName) const
{
    const juce::ScopedLock sl(boundBoxNamesLock);
    return boundBoxNames.contains(boxName);
}

bool QuillmoorAudioProcessor::GetBoxList(juce::String& text) const
{
    const juce::ScopedLock sl(boxListJsonLock);
    if (!boxListJson.contains(0))
        return false;
    text = boxListJson[0];
    return true;
}

QuillmoorAudioProcessor::EDITOR_REPAINT QuillmoorAudioProcessor::TakeRepaint()
{
    // A full repaint includes the keyboard, so a pending keyboard mark is cleared with it.
    if (repaintAll.exchange(false, std::memory_order_acquire))
    {
        keyboardChanged.store(false, std::memory_order_relaxed);
        return REPAINT_ALL;
    }
    if (keyboardChanged.exchange(false, std::memory_order_acquire))
        return REPAINT_KEYBOARD;
    return REPAINT_NONE;
}

bool QuillmoorAudioProcessor::TakeBoxListChange()
{
    return boxListChanged.exchange(false, std::memory_order_acquire);
}

bool QuillmoorAudioProcessor::TakeScriptRestored()
{
    return scriptRestored.exchange(false, std::memory_order_acquire);
}

// The note must be 0 to 127; there is no range check.
bool QuillmoorAudioProcessor::IsKeyLit(int note) const
{
    return litKeys[static_cast<size_t>(note)].load();
}

void QuillmoorAudioProcessor::LightKey(int note, bool lit)
{
    litKeys[static_cast<size_t>(note)].store(lit);
}

void QuillmoorAudioProcessor::ClearLitKeys()
{
    for (auto& key : litKeys)
        key.store(false);
}

void QuillmoorAudioProcessor::QueueBoxTrigger(
    const juce::String& boxName,
    const std::vector<std::pair<juce::String, juce::String>>& parameters, int note, double velocity)
{
    BOX_TRIGGER trigger;
    trigger.parameters = parameters;
    trigger.note = note;
    trigger.velocity = velocity;
    const juce::ScopedLock sl(pendingTriggersLock);
    // A newer click on the same box replaces its still-pending trigger.
    pendingTriggers.set(boxName, trigger);
}

void QuillmoorAudioProcessor::NoteOn(int note)
{
    // Keys from the on-screen keyboard always use velocity 64.
    noteTracker->NoteOn(note, 64);
}

void QuillmoorAudioProcessor::NoteOff(int note)
{
    noteTracker->NoteOff(note);
}

// The engine is reset only when the next block pushes the command. The message-thread caches are
// emptied now, so bindings, hues and the box list from before the reset stop showing at once.
void QuillmoorAudioProcessor::ResetEngine()
{
    resetPending.store(true);
    {
        const juce::ScopedLock sl(noteToBoxNameLock);
        noteToBoxName.clear();
    }
    {
        const juce::ScopedLock sl(boundBoxNamesLock);
        boundBoxNames.clear();
    }
    {
        const juce::ScopedLock sl(boxHuesLock);
        boxHues.clear();
    }
    {
        const juce::ScopedLock sl(boxListJsonLock);
        boxListJson.clear();
    }
    // With no editor open, nothing is marked; a new editor starts with its marks clear.
    if (openEditors.load(std::memory_order_acquire) > 0)
    {
        repaintAll.store(true, std::memory_order_release);
        boxListChanged.store(true, std::memory_order_release);
    }
}

void QuillmoorAudioProcessor::StopAllSounds()
{
    stopPending.store(true);
}

void QuillmoorAudioProcessor::SetScript(const std::string& text)
{
    {
        const juce::ScopedLock sl(scriptLock);
        script = text;
    }
    // Each change of script, even to the same text, asks for a compile.
    recompilePending.store(true);
}

std::string QuillmoorAudioProcessor::GetScript() const
{
    const juce::ScopedLock sl(scriptLock);
    return script;
}

std::string QuillmoorAudioProcessor::GetStatusText() const
{
    const juce::ScopedLock sl(statusTextLock);
    return statusText;
}

// Returns false at once when nothing is queued.
bool QuillmoorAudioProcessor::PopCapturedNote(int& note)
{
    const auto read = capturedNoteFifo.read(1);
    if (read.blockSize1 == 0)
        return false;
    note = capturedNotes[static_cast<size_t>(read.startIndex1)];
    return true;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuillmoorAudioProcessor();
}
