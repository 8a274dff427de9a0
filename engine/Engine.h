#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "model/CallSites.h"
#include "CreditFall.h"
#include "EngineCommand.h"
#include "EngineMessage.h"
#include "HeldIds.h"
#include "LongUnitTime.h"
#include "ProcessorTimeCheck.h"
#include "RenderClock.h"
#include "Ring.h"
#include "ScriptStarts.h"
#include "SpinLock.h"
#include "model/Variables.h"
#include "WorkBudget.h"

class CBox;
class CDisposal;
class CGroupRegistry;
class CLeftoverWork;
class CSequence;
class CVoice;
class CVoiceDescription;
struct COMPILE_LOG;

constexpr int kCommandRingSize = 64;
// A host's command runs within this many samples of its push, however deep
// the debt and whatever the script has queued: 10 ms at 48 kHz, inside a block
// of 512 samples. Every ring together holds fewer commands, so the whole
// queue can go one a sample in time.
constexpr int64_t kHostCommandWait = 480;
static_assert(kCommandRingSize + CScriptStarts::kSize < kHostCommandWait,
              "the queue must drain within a host command's wait");
constexpr int kMessageRingSize = 192;
// Note-binding messages stop this short of a full message ring, so the reply
// and the box list of the compile that made the bindings always fit.
constexpr int kNoteBindingMessageLimit = kMessageRingSize - 2;
// The box list text must stay below this many bytes, else it is published empty.
constexpr int kBoxListBufferSize = 32767;
// midikey binds only notes in this range.
constexpr int kLowestMidiNote = 0;
constexpr int kHighestMidiNote = 127;

// The script engine: compiled script, playing voices, rate and tempo, and the
// rings through which the rest of the system talks to it. Its own
// variable scope holds the script's globals.
class CEngine : public CNumericVariablesOwner, public CNumericVariablesState
{
public:
    explicit CEngine(int initialSampleRate);
    ~CEngine() override;
    CEngine(const CEngine&) = delete;
    CEngine& operator=(const CEngine&) = delete;

    // Both scopes are named "engine"; the engine has no parent and reaches
    // no other state.
    CNumericVariablesOwner* GetParentOwner() override;
    std::string GetScopeName() override;
    CNumericVariablesState* GetStateOf(int32_t kind, int32_t depth) override;

    int64_t GetSampleRate() const { return sampleRate; }
    // The host's rate: the music's rate, until a script sets its own, and
    // the rate of real time, whatever a script sets.
    void SetSampleRate(int rate)
    {
        sampleRate = rate;
        SetRealTimeRate(rate);
    }
    void SetBeatsPerMinute(float bpm) { beatsPerMinute = bpm; }
    int64_t GetSamplesPerBeat() const;
    // Nanoseconds of one sample's real time, at the host's rate however the
    // script set the engine's.
    int64_t GetSampleRealTime() const { return sampleRealTime; }
    // Where the engine reads the time its work takes (the default clock
    // unless set); the clock must outlive the engine.
    void SetRenderClock(CRenderClock* renderClock) { clock = renderClock; }
    double GetPeriod(float frequency) const;
    int64_t GetCycleLength(double frequency) const;

    // Command ring of the host (two producers: audio and message thread; one
    // consumer). Answers the command's id, or 0 when nothing was queued (ring
    // full, or a name longer than kCommandNameLength).
    int32_t PushCommand(int type, const char* text, int voiceId, int noteOrController,
                        int velocityOrValue);
    // A start the script makes (CMD_SPAWN_VOICE for a spawn item,
    // CMD_START_VOICE for `run`), on the audio thread only; answers as
    // PushCommand.
    int32_t PushScriptStart(int type, const char* text);
    // The oldest command of both rings (ids follow push order), or null.
    const ENGINE_COMMAND* NextCommand() const;
    // Moves the oldest command into out; false when none is queued.
    bool PopCommand(ENGINE_COMMAND& out);
    // Message ring (both ends on the audio thread).
    void PushMessage(int kind, const char* text, int value);
    void PushReply(int replyId, const char* text);
    bool PopMessage(ENGINE_MESSAGE& out);

    // Commands.
    // Inline: with nothing queued, as in most samples, it costs two reads.
    void ProcessCommands()
    {
        if (AnyCommandWaiting())
            DrainCommands();
    }
    void Reset();

    // Sample loop.
    bool RenderSample(float& out);
    void ReportDepthExceeded();

    // Voices.
    CVoice* StartVoice(const std::string& startText, int32_t voiceId, int32_t note, float velocity,
                       std::vector<float> parameters);
    CVoice* FindVoice(int32_t voiceId);
    void ReleaseVoice(int32_t voiceId);
    void KillVoice(int32_t voiceId);
    void ReleaseAllVoices();
    void KillAllVoices();
    // Ends the tree of a voice just killed (CVoice::Kill), as far as this
    // sample's share of leftover work goes; the rest ends in later samples.
    void EndTreeOf(CVoice* voice);
    // Deletes a voice that has left the voice list, or leaves it to the
    // leftover work while its tree is still ending.
    void DisposeVoice(CVoice* voice);
    // An instance record made (+1) or ended (-1) for a voice.
    void CountRecord(CVoice* voice, int32_t delta);

    // Compiling.
    void CompileScript(const char* script, int32_t replyId);
    CBox* CreateBox(const std::string& name, bool replacing, bool shownInPanel,
                    CSequence* parentSequence);
    void ErasePendingBox(const std::string& name);

    // Boxes and redefinition.
    CBox* FindBox(const std::string& name) const;
    CGroupRegistry* GetGroups() const { return groups; }
    void SwapPendingBox(CBox* oldBox);
    // Whether kills, swaps or a held start are still to finish; no command
    // runs until they are.
    bool HasLeftoverWork() const;
    // Relinks the calls of the boxes this compile replaced to the live
    // definitions of their names, and retires them.
    void RetireReplacedBoxes();
    void UnregisterBox(CBox* box);

    // Box list and bindings.
    void BuildBoxList();
    bool BindNotes(int first, int last, const std::string& box);
    void BindController(int controller, char letter);
    void BindKey(char key, const std::string& box);
    std::string GetBoxForNote(int note) const; // safe from any thread
    void SetControllerValue(int controller, int value);

    // Diagnostics.
    void PrintAllInstances();

    std::vector<CVoice*> voices;               // owned, in start order
    std::map<std::string, CBox*> boxes;        // owned, live named boxes
    std::map<std::string, CBox*> pendingBoxes; // owned, redefinitions waiting
    // Nested boxes by serial, which is their creation order; owned by their
    // sequences.
    std::map<int64_t, CBox*> anonymousBoxes;
    CCallSites callSites; // the calls of named boxes, for redefinitions
    bool anyBoxShownInPanel = false;
    // The ids of the queued commands and of the voices, which the pushes skip
    // once the process-wide counter has wrapped.
    CHeldIds heldIds;
    CRing<ENGINE_COMMAND, kCommandRingSize, CSpinLock> commands;
    CScriptStarts scriptStarts;
    // Samples in which the drain ran, which is every sample while anything is
    // queued: the clock of how long a host command has waited.
    std::atomic<int64_t> drains{0};
    CRing<ENGINE_MESSAGE, kMessageRingSize, CNoLock> messages;
    int32_t sampleRate;
    // A sample's real time at the host's rate, which a script cannot change,
    // and the share of it that refills the credit (kRealTimePercent).
    int64_t sampleRealTime = 0;
    int64_t sampleRefill = 0;
    float beatsPerMinute = 120.0f;
    std::atomic<int64_t> sampleCounter{0}; // read by pushes from any thread
    bool depthExceeded = false;
    // Work units left for this sample's commands and voices (WorkBudget.h).
    int32_t sampleWorkLeft = kWorkPerEngine;
    // Nanoseconds of measured work that may still be spent ahead of real
    // time; below 0 the engine is in debt (WorkBudget.h).
    int64_t workCredit = kWorkCredit;
    // Measured work not yet taken out of the credit: commands executed,
    // leftover work done and voices stopped since the last sample was
    // settled.
    int64_t unsettledTime = 0;
    // Voices the quick walk may render with nothing to count: those whose
    // estimated time fits the credit's share of a sample's real time while
    // the credit is out of debt, nothing was spent in the sample and no
    // voice waits; 0 otherwise.
    size_t quickVoicesFree = 0;
    // Whether the quick walk may run at all in this sample, timed where the
    // voices are more than quickVoicesFree: as above, but whatever their
    // number.
    bool quickWalkOpen = false;
    // The sample counter when a sample was last settled: the quick samples
    // since then are settled with the next at the estimate below.
    int64_t settledSample = 0;
    // Nanoseconds one voice takes on the quick walk, learnt from the timed
    // quick samples.
    double quickVoiceTime = kPriceQuickVoiceSample;
    // The voices whose time at that estimate fits the refill: what
    // quickVoicesFree opens to, kept with the estimate.
    size_t quickVoicesAtEstimate = 0;
    // Nanoseconds a priced unit of the voices' work takes, learnt from the
    // timed samples.
    double timePerUnit = 1.0;
    // Units of the voices' work a sample, and the nanoseconds they took,
    // averaged over the samples since the first, then over the last
    // kVoicesWorkAverageSamples; and the units in the last sample. All count
    // the voices left after any stops.
    double voicesWorkAverage = 0.0;
    double voicesTimeAverage = 0.0;
    double lastVoicesWork = 0.0;
    int64_t averagedSamples = 0;
    // The credit when voices last stopped in this debt (0 out of debt or
    // before any), and the sample.
    int64_t creditAtLastStop = 0;
    int64_t sampleAtLastStop = 0;
    // Gives back what the clock charged beyond the thread's processor time.
    CProcessorTimeCheck processorTimeCheck;
    // The sample from which RenderSample passes its gate
    // (RenderGatedSample): the next timed one, or the next while there is
    // leftover work or the depth limit holds.
    int64_t gateSample = 1;
    // The next quick sample timed at random, and the generator of the gaps.
    int64_t timedSample = 1; // after the first sample has been settled
    uint32_t timingSeed = 0x9e3779b9u;
    CVoice* firstWaitingVoice = nullptr; // where the next walk begins; null: the first voice
    int32_t instanceRecords = 0;         // box and sequence instance records of all voices
    int64_t endedRecords = 0;            // records ended in this sample, priced at its end
    std::map<int32_t, std::string> noteBindings; // guarded by noteBindingsLock
    std::map<char, std::string> keyBindings;
    std::map<int32_t, char> controllerBindings;
    std::vector<float> pendingParameters;
    CVoiceDescription* voiceDescription; // owned
    CGroupRegistry* groups;              // owned
    // Memory no longer used, freed over the samples, and what kills and
    // swaps left to finish (WorkBudget.h, kLeftoverWorkPerSample).
    std::unique_ptr<CDisposal> disposal;
    std::unique_ptr<CLeftoverWork> leftovers;
    int64_t leftoverWorkLeft = kLeftoverWorkPerSample; // this sample's share
    // Units of it done in this sample, the records it ended not counted
    // (endedRecords prices those).
    int64_t leftoverWorkDone = 0;

    std::string boxList; // the latest box list text
    // How fast the credit falls (CreditFall.h), and what a unit took over
    // about the last second (LongUnitTime.h). Here, with the cold fields:
    // among those every sample reads the first made a one-voice render some
    // 2 % slower, with the same instructions.
    CCreditFall creditFall;
    CLongUnitTime longUnitTime;
    mutable std::mutex noteBindingsLock;

private:
    bool AnyCommandWaiting() const { return commands.Count() > 0 || scriptStarts.Count() > 0; }
    // PopCommand for the drain: the id stays held until the command has run,
    // so a start hands it to its voice with no gap.
    bool TakeCommand(ENGINE_COMMAND& out);
    void DrainCommands();
    void ExecuteCommand(ENGINE_COMMAND& command);
    // The units this sample has spent beyond the voices' own work: the
    // commands' and stops' budget, the records ended and the leftover work.
    // A stretch timed on the clock is priced by how much it grew.
    int64_t PricedSoFar() const
    {
        return static_cast<int64_t>(kWorkPerEngine - sampleWorkLeft) +
               endedRecords * kPriceRecordEnd + leftoverWorkDone;
    }
    // The rest of RenderSample beyond its quick case, after the first `done`
    // voices (quick, their sum in mix): waiting voices, voices the quick
    // path declines, the budget running out. The quick walk took
    // `quickTime`.
    bool RenderVoicesSlowly(size_t done, float mix, int64_t quickTime, float& out);
    // What the walk of RenderVoicesSlowly did: it visited the voices from
    // `first` (round the list) up to the `visited`th, which spent `work`
    // units.
    struct SLOW_WALK
    {
        size_t first;
        size_t visited;
        int64_t work;
        float mix;
        bool anySounded;
        bool anyRemoved;
    };
    // The walk itself, apart from its timing: the loop keeps its values in
    // registers.
    void WalkVoices(size_t done, SLOW_WALK& walk);
    // The mix out.
    bool EndSample(float mix, bool anySounded, float& out);
    // The gated samples (one in about kTimedSampleGap at random among them)
    // and every sample whose voices are past quickVoicesFree: the quick walk
    // is timed, and quickVoiceTime learnt from it.
    bool RenderTimedSample(float& out);
    // The quick walk from the first voice: answers how many voices it
    // rendered before one declined (all of them: the list's size).
    size_t RenderQuickVoices(float& mix);
    void LearnQuickVoiceTime(int64_t time, size_t voiceCount);
    void SetQuickVoicesAtEstimate();
    // Adds `samples` samples of `work` units each, which took `time`, to
    // the averages.
    void AverageVoicesWork(double work, double time, int64_t samples);
    // What a unit of the voices' work took over the averages' window.
    double UnitTimeOverWindow() const
    {
        return voicesWorkAverage > 0.0 ? voicesTimeAverage / voicesWorkAverage : timePerUnit;
    }
    void SetRealTimeRate(int rate);
    // Settles the quick samples since the last settled one, before the voices
    // change.
    void SettleQuickSamples();
    // Takes the sample's measured work (unsettledTime and `voicesTime`, the
    // voices' time for `voicesWork` units) out of the credit and adds its
    // share of the sample's real time; answers whether the credit is in
    // debt.
    bool SettleSample(int64_t voicesTime, int64_t voicesWork);
    // Whether the drain may execute `next` in this sample, `any` telling
    // whether a command has run.
    bool MayExecuteCommand(const ENGINE_COMMAND& next, bool any) const;
    // Whether `next`, the oldest command, may wait for the debt to be paid
    // back: only a start may, and only while nothing queued needs it gone.
    bool StartMayWait(const ENGINE_COMMAND& next) const;
    // In debt: stops the heaviest voices of the sample's walk until what the
    // rest take a sample, sustained, fits kStopTargetPercent of its real
    // time. The walk visited
    // `visited` voices from `first` on, the first `done` of them by the quick
    // walk; their prices, `voicesWork` units in all, weigh them. Answers the
    // units of those left.
    int64_t StopHeaviestVoices(size_t first, size_t done, size_t visited, int64_t voicesWork);
    // One sample of a voice the quick path declined: false once the voice
    // has ended (or was stopped), with the work it spent.
    bool RenderVoice(CVoice* voice, float* sample, int32_t* work);

    // A start whose kills over the limit left their trees to end in later
    // samples: it goes on once they have.
    struct HELD_START
    {
        std::string name;
        std::vector<std::string> parameterTexts;
        int32_t voiceId = 0;
        int32_t note = 0;
        float velocity = 0.0f;
        std::vector<float> parameters;
    };
    // The second half of StartVoice, after the limit is enforced.
    CVoice* CreateVoice(const std::string& name, const std::vector<std::string>& parameterTexts,
                        int32_t voiceId, int32_t note, float velocity,
                        const std::vector<float>& parameters);
    void ResumeHeldStart();
    // A sample at or past gateSample, or with commands waiting: this
    // sample's share of the leftover work, the next sample timed at random,
    // the commands, then a silent sample while the depth limit holds, or a
    // timed one.
    bool RenderGatedSample(int64_t sample, float& out);
    // The next quick sample timed at random after `sample`, sooner while the
    // quick voices are not light (WorkBudget.h, kLightTimedSampleGap).
    void ScheduleTimedSample(int64_t sample);
    bool QuickVoicesLight() const;
    // Work was left to later samples: each passes the gate until it is done.
    void NoteLeftovers()
    {
        anyLeftovers = true;
        gateSample = 0;
    }
    // This sample's share of the leftover work, the held start once nothing
    // is left, and memory freed from time the voices leave over.
    void GoOnWithLeftovers();
    // The leftover work within this sample's share, or all of it.
    void ContinueLeftovers();
    void FinishLeftovers();
    // Out of the engine's maps and its group at once; the rest of what its
    // destructor would do is leftover work.
    void DetachBox(CBox* box);
    void RetireBox(CBox* box);
    // Voices, boxes, groups and the call-site index go whole to the
    // disposal (a reset, the engine's end).
    void HandOverModel();
    void DestroyBoxes();
    // Enters a box in boxes under name, keeping shownLiveBoxes.
    void SetLiveBox(const std::string& name, CBox* box);
    // Puts the redefinition waiting for oldBox's name in its place; null
    // when none waits.
    CBox* PromotePendingBox(const CBox* oldBox);
    // Points every call of oldBox, in whichever box, at newBox: only the
    // boxes that call it are visited.
    void RelinkCalls(const CBox* oldBox, CBox* newBox);

    CRenderClock* clock = GetDefaultRenderClock();

    // Boxes in boxes that carry the panel mark: unregistering a box needs
    // to know whether any is left.
    int32_t shownLiveBoxes = 0;
    // Idle boxes this compile replaced, owned, in replacement order.
    std::vector<CBox*> replacedBoxes;
    HELD_START heldStart;
    bool startHeld = false;
    // Something went to the leftover work or the disposal since they were
    // last found done.
    bool anyLeftovers = false;
    // The heaviest voices' choice: work and place of each voice, with room
    // for every voice (kept by StartVoice) so the choice allocates nothing.
    std::vector<std::pair<int32_t, size_t>> meter;
};

// The processor's one engine, on the heap.
CEngine* CreateEngine(int sampleRate);
