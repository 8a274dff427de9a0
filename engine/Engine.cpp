#include "Engine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>

#include "model/Box.h"
#include "compiler/BoxParser.h"
#include "compiler/CommandParser.h"
#include "compiler/CompileLog.h"
#include "compiler/Compiler.h"
#include "compiler/Expression.h"
#include "compiler/ParseContext.h"
#include "DenormalsOff.h"
#include "runtime/Disposal.h"
#include "runtime/GroupRegistry.h"
#include "runtime/Interpreter.h"
#include "runtime/LeftoverWork.h"
#include "SafeConvert.h"
#include "Text.h"
#include "model/Tables.h"
#include "runtime/Voice.h"

namespace
{
// A longer name would be cut, and a cut name could start another box.
bool FitsCommandName(const char* text)
{
    return std::strlen(text) <= static_cast<size_t>(kCommandNameLength);
}

// A JSON string body: quote, backslash and control bytes escaped, so the
// list stays valid whatever bytes a name or parameter letter holds.
void AppendEscaped(std::string& out, const std::string& text)
{
    for (const char c : text)
    {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += c;
        }
        else if (byte < 0x20)
        {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        }
        else
        {
            out += c;
        }
    }
}
} // namespace

CEngine* CreateEngine(int sampleRate)
{
    return new CEngine(sampleRate);
}

CEngine::CEngine(int initialSampleRate)
    : CNumericVariablesOwner(OWNER_ENGINE), CNumericVariablesState(this, this),
      sampleRate(initialSampleRate), voiceDescription(new CVoiceDescription(this)),
      groups(new CGroupRegistry()), disposal(std::make_unique<CDisposal>()),
      leftovers(std::make_unique<CLeftoverWork>(*this, *disposal))
{
    InitLookupTables();
    SetRealTimeRate(initialSampleRate);
    // The stops' meter at the size of the largest walk, its pages touched
    // now: growing it in the sample of the first stops took most of a
    // millisecond.
    meter.resize(static_cast<size_t>(kMaxQuickVoices) + 1);
    meter.clear();
    // Noise items and random() draw from the C generator.
    std::srand(static_cast<unsigned>(static_cast<uint32_t>(std::time(nullptr))));
}

CEngine::~CEngine()
{
    // All at once: nothing renders any more.
    HandOverModel();
    disposal->FreeAll();
    delete voiceDescription;
    delete groups;
}

CNumericVariablesOwner* CEngine::GetParentOwner()
{
    return nullptr;
}

std::string CEngine::GetScopeName()
{
    return "engine";
}

CNumericVariablesState* CEngine::GetStateOf(int32_t, int32_t)
{
    return nullptr;
}

int64_t CEngine::GetSamplesPerBeat() const
{
    return TruncToInt64((60.0f / beatsPerMinute) * static_cast<float>(sampleRate));
}

void CEngine::SetRealTimeRate(int rate)
{
    const int64_t clamped =
        rate > 0 ? std::min(std::max<int64_t>(rate, kLowestRealTimeRate), kHighestRealTimeRate)
                 : kDefaultRealTimeRate;
    sampleRealTime = kUnitsPerSecond / clamped;
    sampleRefill = sampleRealTime * kRealTimePercent / 100;
    SetQuickVoicesAtEstimate();
}

double CEngine::GetPeriod(float frequency) const
{
    if (frequency < 0.001f)
        return 0.0;
    return static_cast<double>(static_cast<float>(sampleRate) / frequency);
}

int64_t CEngine::GetCycleLength(double frequency) const
{
    if (frequency < 0.1)
        return 0;
    return TruncToInt64(static_cast<double>(sampleRate) / frequency);
}

// --- Rings ---

int32_t CEngine::PushCommand(int type, const char* text, int voiceId, int noteOrController,
                             int velocityOrValue)
{
    if (text == nullptr)
        text = "";
    if (ENGINE_COMMAND::CarriesName(type) && !FitsCommandName(text))
        return 0;
    // The copy is made before taking the lock, which the other producer may wait on.
    char* compileText = type == CMD_COMPILE ? CopyText(text) : nullptr;

    int32_t id = 0;
    const auto fill = [&](ENGINE_COMMAND& slot)
    {
        // Taken under the ring's lock, so the ring stays in id order.
        const int32_t taken = heldIds.Take();
        const int64_t time = sampleCounter.load(std::memory_order_relaxed);
        slot.queuedAt = drains.load(std::memory_order_relaxed);
        if (type == CMD_COMPILE)
        {
            id = slot.SetCompile(compileText, taken, time);
            compileText = nullptr;
        }
        else if (type == CMD_RELEASE_VOICE || type == CMD_KILL_VOICE)
            id = slot.SetVoice(type, voiceId, taken, time);
        else if (type == CMD_CONTROLLER)
            id = slot.SetController(noteOrController, velocityOrValue, taken, time);
        else
            id = slot.SetNamed(type, text, noteOrController, velocityOrValue, taken, time);
    };
    commands.Push(kCommandRingSize, fill);
    delete[] compileText;
    return id;
}

int32_t CEngine::PushScriptStart(int type, const char* text)
{
    if (!FitsCommandName(text))
        return 0;
    int32_t id = 0;
    scriptStarts.Push(type,
                      [&](ENGINE_COMMAND& slot)
                      {
                          id = slot.SetNamed(type, text, 0, 0, heldIds.Take(),
                                             sampleCounter.load(std::memory_order_relaxed));
                      });
    return id;
}

const ENGINE_COMMAND* CEngine::NextCommand() const
{
    const ENGINE_COMMAND* script = scriptStarts.Front();
    const ENGINE_COMMAND* host = commands.Front();
    if (script == nullptr || (host != nullptr && IsEarlierCommandId(host->id, script->id)))
        return host;
    return script;
}

bool CEngine::PopCommand(ENGINE_COMMAND& out)
{
    if (!TakeCommand(out))
        return false;
    heldIds.Release(out.id);
    return true;
}

bool CEngine::TakeCommand(ENGINE_COMMAND& out)
{
    const ENGINE_COMMAND* next = NextCommand();
    if (next == nullptr)
        return false;
    return next == scriptStarts.Front() ? scriptStarts.Pop(out) : commands.Pop(out);
}

void CEngine::PushMessage(int kind, const char* text, int value)
{
    // Note bindings leave the last slots to the compile's reply and box list.
    const int32_t limit = kind == MSG_NOTE_BINDING ? kNoteBindingMessageLimit : kMessageRingSize;
    messages.Push(limit, [&](ENGINE_MESSAGE& slot) { slot.Set(kind, text, value); });
}

void CEngine::PushReply(int replyId, const char* text)
{
    messages.Push(kMessageRingSize, [&](ENGINE_MESSAGE& slot) { slot.SetReply(replyId, text); });
}

bool CEngine::PopMessage(ENGINE_MESSAGE& out)
{
    return messages.Pop(out);
}

// --- Commands ---

void CEngine::DrainCommands()
{
    drains.store(drains.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    // The commands may change the voices.
    SettleQuickSamples();
    const CDenormalsOff denormalsOff;
    const int64_t start = clock->Now();
    const int64_t pricedAtStart = PricedSoFar();
    // Read afresh before every command: what an execution pushes (the `run`
    // commands of a compile) executes in this same call. None runs while a
    // kill or a swap has work left: every command finds it done.
    ENGINE_COMMAND command;
    bool any = false;
    for (const ENGINE_COMMAND* next = NextCommand();
         next != nullptr && !HasLeftoverWork() && MayExecuteCommand(*next, any) &&
         TakeCommand(command);
         next = NextCommand())
    {
        any = true;
        quickVoicesFree = 0;
        quickWalkOpen = false;
        try
        {
            ExecuteCommand(command);
        }
        catch (const std::bad_alloc&)
        {
            // A command that cannot get its memory is dropped; the engine
            // keeps what it had (a compile may be left half done).
            std::printf("WARNING: Out of memory: a command was dropped\n");
        }
        // A voice it started holds the id on its own.
        heldIds.Release(command.id);
        command.Clear();
    }
    // A reset settles nothing; the budget and the ended records count on.
    unsettledTime += clock->Since(start, PricedSoFar() - pricedAtStart);
}

bool CEngine::MayExecuteCommand(const ENGINE_COMMAND& next, bool any) const
{
    const int64_t left = workCredit - PricedSoFar();
    // One command goes in every sample, so the host's commands (a stop, a
    // compile, a reset) keep moving in their order and its ring never stays
    // full. Only a start may wait, and only while the credit owes more than
    // a full sample: a stream of costly starts then goes no faster than the
    // voices pay the debt back.
    if (!any)
        return left > -static_cast<int64_t>(kWorkPerEngine) || !StartMayWait(next);
    // More (starts among them) only while the voices that wait from the last
    // sample have rendered, half of this sample's budget is left for the
    // voices, and the credit keeps a full sample's budget: the voices started
    // render before more start, and a stream of starts is held back by the
    // ring instead of piling up voices.
    return firstWaitingVoice == nullptr && sampleWorkLeft > kWorkPerEngine / 2 &&
           left > static_cast<int64_t>(kWorkPerEngine);
}

bool CEngine::StartMayWait(const ENGINE_COMMAND& next) const
{
    const auto isStart = [](const ENGINE_COMMAND& command)
    { return command.type == CMD_START_VOICE || command.type == CMD_SPAWN_VOICE; };
    // The host's other commands (a stop, a release, a compile, a reset) and
    // a compile's `run` lines never wait behind the script: everything
    // queued before them goes, one a sample.
    if (!isStart(next) || scriptStarts.Runs() > 0 ||
        commands.AnyQueued([&](const ENGINE_COMMAND& command) { return !isStart(command); }))
        return false;
    // The host's starts (notes, box triggers) wait as long as they can, yet
    // each runs within its block: once the oldest has waited so long that the
    // whole queue, one a sample, would only just make it, everything goes.
    const ENGINE_COMMAND* oldest = commands.Front();
    if (oldest == nullptr)
        return true;
    const int64_t waited = drains.load(std::memory_order_relaxed) - oldest->queuedAt;
    return waited + commands.Count() + scriptStarts.Count() < kHostCommandWait;
}

void CEngine::ExecuteCommand(ENGINE_COMMAND& command)
{
    switch (command.type)
    {
    case CMD_START_VOICE:
    case CMD_SPAWN_VOICE:
        StartVoice(command.name, command.id, command.note, command.velocity,
                   std::move(pendingParameters));
        pendingParameters.clear();
        break;
    case CMD_RELEASE_VOICE:
        ReleaseVoice(command.voiceId);
        break;
    case CMD_KILL_VOICE:
        KillVoice(command.voiceId);
        break;
    case CMD_RELEASE_ALL:
        ReleaseAllVoices();
        break;
    case CMD_KILL_ALL:
        KillAllVoices();
        break;
    case CMD_CONTROLLER:
        SetControllerValue(command.controller, command.value);
        break;
    case CMD_COMPILE:
        CompileScript(command.text, command.id);
        depthExceeded = false;
        BuildBoxList();
        PushMessage(MSG_BOX_LIST, boxList.c_str(), 0);
        break;
    case CMD_PRINT_INSTANCES:
        PrintAllInstances();
        break;
    case CMD_RESET:
        Reset();
        break;
    case CMD_PUSH_PARAMETER:
        pendingParameters.push_back(static_cast<float>(ParseNumberC(command.name)));
        break;
    default:
        break;
    }
}

void CEngine::Reset()
{
    // The voices' instances go with their boxes: ending them first, as the
    // kill of every voice would, leaves nothing that outlasts the reset.
    // The whole model goes to the disposal, freed over the next samples.
    HandOverModel();
    CGroupRegistry* emptyGroups = new CGroupRegistry();
    disposal->AddGroups(groups);
    groups = emptyGroups;
    {
        std::lock_guard<std::mutex> guard(noteBindingsLock);
        noteBindings.clear();
    }
    keyBindings.clear();
    std::map<int32_t, char> controllers;
    controllers.swap(controllerBindings);
    disposal->AddNodes(std::move(controllers));
    const auto release = [this](const ENGINE_COMMAND& discarded) { heldIds.Release(discarded.id); };
    commands.Clear(release);
    scriptStarts.Clear(release);
    messages.Clear();
    anyBoxShownInPanel = false;
    // The counter starts again, and with it the samples it schedules.
    sampleCounter.store(0, std::memory_order_relaxed);
    settledSample = -1;
    timedSample = 1;
    gateSample = 0;
    voicesWorkAverage = 0.0;
    voicesTimeAverage = 0.0;
    creditAtLastStop = 0;
    creditFall.Restart(0, workCredit);
    longUnitTime.Restart(0);
    lastVoicesWork = 0.0;
    averagedSamples = 0;
    depthExceeded = false;
    beatsPerMinute = 120.0f;
    std::printf("Engine reset\n");
}

// --- Sample loop ---

size_t CEngine::RenderQuickVoices(float& mix)
{
    const size_t count = voices.size();
    CVoice* const* const list = voices.data();
    float sum = 0.0f;
    size_t done = 0;
    for (; done < count; ++done)
    {
        float sample;
        if (!list[done]->RenderQuickly(&sample))
            break;
        sum += sample;
    }
    mix = sum;
    return done;
}

bool CEngine::RenderSample(float& out)
{
    // Leftover work, a depth limit reached, the samples timed at random and
    // waiting commands pass the gate; the common sample only reads it.
    const int64_t sample = sampleCounter.load(std::memory_order_relaxed);
    if (__builtin_expect(sample >= gateSample || AnyCommandWaiting(), 0))
        return RenderGatedSample(sample, out);

    // The common sample: nothing spent yet, no voice waits from the last one,
    // the credit is out of debt and the voices fit the credit's share of a
    // sample's real time at the time a quick voice takes. The quick voices
    // then go in list order with nothing to count or time; the first one the
    // quick path declines hands the rest of the walk over.
    const size_t count = voices.size();
    if (count >= quickVoicesFree)
        return RenderTimedSample(out);
    // The walk of RenderQuickVoices, written out so that a voice that
    // declines leaves it at once: the mix stays in a register.
    float mix = 0.0f;
    CVoice* const* const list = voices.data();
    for (size_t done = 0; done < count; ++done)
    {
        float voiceSample;
        if (!list[done]->RenderQuickly(&voiceSample))
            return RenderVoicesSlowly(
                done, mix, static_cast<int64_t>(static_cast<double>(done) * quickVoiceTime), out);
        mix += voiceSample;
    }
    return EndSample(mix, count != 0, out);
}

bool CEngine::RenderGatedSample(int64_t sample, float& out)
{
    if (anyLeftovers)
        GoOnWithLeftovers();
    if (sample >= timedSample)
        ScheduleTimedSample(sample);
    ProcessCommands();
    // After the commands, which may leave work, clear the depth limit or
    // reset the counter. Until then every sample is silent and passes the
    // gate; a silent sample does not count.
    if (depthExceeded)
    {
        gateSample = 0;
        out = 0.0f;
        SettleSample(0, 0);
        return false;
    }
    gateSample = anyLeftovers ? sampleCounter.load(std::memory_order_relaxed) + 1 : timedSample;
    return RenderTimedSample(out);
}

bool CEngine::QuickVoicesLight() const
{
    return voices.size() * static_cast<size_t>(kEstimateOutlier) < quickVoicesFree;
}

void CEngine::ScheduleTimedSample(int64_t sample)
{
    // Uniform from 1 to twice the mean gap, from a generator of the engine's
    // own: nothing a script does tells which sample is timed.
    timingSeed ^= timingSeed << 13;
    timingSeed ^= timingSeed >> 17;
    timingSeed ^= timingSeed << 5;
    const uint32_t gap = QuickVoicesLight() ? kLightTimedSampleGap : kTimedSampleGap;
    timedSample = sample + 1 + timingSeed % (2 * gap - 1);
}

bool CEngine::RenderTimedSample(float& out)
{
    // Voices past the estimate go the quick walk all the same wherever
    // nothing else holds it back, timed: the estimate follows, and the
    // credit takes what they really took.
    const size_t count = voices.size();
    if (!quickWalkOpen || count > static_cast<size_t>(kMaxQuickVoices))
        return RenderVoicesSlowly(0, 0.0f, 0, out);
    const int64_t start = clock->Now();
    float mix = 0.0f;
    const size_t done = RenderQuickVoices(mix);
    const int64_t time = clock->Since(start, static_cast<int64_t>(done) * kPriceQuickVoiceSample);
    LearnQuickVoiceTime(time, done);
    return RenderVoicesSlowly(done, mix, time, out);
}

namespace
{
// An estimate moved toward a reading: up slowly, and never by much at once,
// so that one preempted sample cannot make it; down fast, as the first
// estimate is the price, which a fast machine beats, and a sample cannot
// read shorter than its work. Never quite 0, or all work would look free.
double Follow(double estimate, double reading)
{
    const double counted = std::min(reading, estimate * kEstimateOutlier);
    const double smoothing = counted > estimate ? kEstimateRise : kEstimateFall;
    return std::max(estimate + (counted - estimate) * smoothing, 1.0 / 64.0);
}
} // namespace

void CEngine::LearnQuickVoiceTime(int64_t time, size_t voiceCount)
{
    if (voiceCount == 0)
        return;
    quickVoiceTime =
        Follow(quickVoiceTime, static_cast<double>(time) / static_cast<double>(voiceCount));
    SetQuickVoicesAtEstimate();
}

void CEngine::SetQuickVoicesAtEstimate()
{
    quickVoicesAtEstimate = static_cast<size_t>(std::min(
        static_cast<double>(sampleRefill) / quickVoiceTime, static_cast<double>(kMaxQuickVoices)));
}

inline bool CEngine::EndSample(float mix, bool anySounded, float& out)
{
    // Every voice is finite, but their sum can still overflow to infinity.
    KeepFinite(&mix);
    out = mix / 10.0f;
    sampleCounter.store(sampleCounter.load(std::memory_order_relaxed) + 1,
                        std::memory_order_relaxed);
    return anySounded;
}

void CEngine::SettleQuickSamples()
{
    // The quick samples since the last settled one, at the estimate, with
    // the voices they had: they count nothing themselves.
    const int64_t now = sampleCounter.load(std::memory_order_relaxed);
    const int64_t quickSamples = now - settledSample - 1;
    if (quickSamples <= 0)
        return;
    settledSample = now - 1;
    processorTimeCheck.Break();
    const auto quickTime =
        static_cast<int64_t>(static_cast<double>(voices.size()) * quickVoiceTime);
    workCredit = std::min(workCredit + quickSamples * (sampleRefill - quickTime), kWorkCredit);
    longUnitTime.Add(quickSamples * quickTime,
                     quickSamples * static_cast<int64_t>(voices.size()) * kPriceQuickVoiceSample);
    AverageVoicesWork(static_cast<double>(voices.size() * kPriceQuickVoiceSample),
                      static_cast<double>(quickTime), quickSamples);
}

void CEngine::AverageVoicesWork(double work, double time, int64_t samples)
{
    // The first samples count alike, so that the average is right from the
    // start; past kVoicesWorkAverageSamples it follows the latest.
    constexpr double kWeight = 1.0 / static_cast<double>(kVoicesWorkAverageSamples);
    double weight = kWeight;
    if (averagedSamples < kVoicesWorkAverageSamples || samples != 1)
    {
        averagedSamples = std::min(averagedSamples + samples, kVoicesWorkAverageSamples);
        weight = std::min(static_cast<double>(samples) / static_cast<double>(averagedSamples), 1.0);
    }
    voicesWorkAverage += (work - voicesWorkAverage) * weight;
    voicesTimeAverage += (time - voicesTimeAverage) * weight;
    lastVoicesWork = work;
}

bool CEngine::SettleSample(int64_t voicesTime, int64_t voicesWork)
{
    SettleQuickSamples();
    settledSample = sampleCounter.load(std::memory_order_relaxed);
    // What the sample's priced work takes here, a few times over, and a
    // margin: more is the thread preempted or a compile.
    const int64_t priced = PricedSoFar() + voicesWork;
    const auto expected = static_cast<int64_t>(static_cast<double>(std::max<int64_t>(priced, 0)) *
                                               timePerUnit * kEstimateOutlier);
    const int64_t spent = std::min(unsettledTime + voicesTime, kMaxSampleCharge + expected);
    workCredit = std::min(workCredit + sampleRefill - spent, kWorkCredit);
    const int64_t refund = processorTimeCheck.Settled(*clock, spent, workCredit == kWorkCredit);
    workCredit = std::min(workCredit + refund, kWorkCredit);
    longUnitTime.Add(spent - refund, std::max<int64_t>(priced, 0));
    unsettledTime = 0;
    sampleWorkLeft = kWorkPerEngine;
    endedRecords = 0;
    leftoverWorkDone = 0;
    if (workCredit >= 0)
        creditAtLastStop = 0;
    creditFall.Settled(settledSample, workCredit);
    longUnitTime.Settled(settledSample);
    const bool free = workCredit >= 0 && firstWaitingVoice == nullptr;
    quickWalkOpen = free;
    quickVoicesFree = free ? quickVoicesAtEstimate : 0;
    return workCredit < 0;
}

inline bool CEngine::RenderVoice(CVoice* voice, float* sample, int32_t* work)
{
    *work = kPriceQuickVoiceSample;
    if (voice->context.killed)
        return false;
    bool sounded = false;
    try
    {
        sounded = voice->Render(sample);
    }
    catch (const std::bad_alloc&)
    {
        // Only a call that starts an instance allocates, and it cleans up
        // after itself: the tree stays whole, and the kill ends it.
        voice->context.Stop(STOP_MEMORY);
    }
    if (voice->context.IsStopped())
    {
        // Its whole budget: only a stop takes the count below 0.
        *work = kWorkPerVoice;
        voice->Kill();
        return false;
    }
    *work = kWorkPerVoice - voice->context.workLeft;
    return sounded;
}

bool CEngine::RenderVoicesSlowly(size_t done, float mix, int64_t quickTime, float& out)
{
    // Not on the quick walk, which has no arithmetic to speak of, and whose
    // time is learnt as it runs.
    const CDenormalsOff denormalsOff;
    // Every sample that comes this way is timed whole: a script cannot keep
    // its work to samples that are not. A timed quick walk that rendered
    // every voice leaves nothing to time (a reading costs some tens of
    // nanoseconds on a virtual machine).
    const bool walks = done < voices.size();
    const int64_t start = walks ? clock->Now() : 0;
    const int64_t pricedAtStart = PricedSoFar();
    SLOW_WALK walk{};
    walk.mix = mix;
    walk.anySounded = done != 0;
    WalkVoices(done, walk);
    // The commands' work stays in sampleWorkLeft for the settling.
    const int64_t voicesWork = walk.work + static_cast<int64_t>(done) * kPriceQuickVoiceSample;
    const int64_t voicesTime =
        quickTime + (walks ? clock->Since(start, walk.work + PricedSoFar() - pricedAtStart) : 0);
    int64_t workLeft = voicesWork;
    if (SettleSample(voicesTime, voicesWork))
    {
        workLeft = StopHeaviestVoices(walk.first, done, walk.visited, voicesWork);
        walk.anyRemoved = true;
    }
    // Learnt after the settling and the stops: the sample that puts the
    // credit in debt is often a burst, or preempted, and reads high.
    if (voicesWork > 0)
        timePerUnit =
            Follow(timePerUnit, static_cast<double>(voicesTime) / static_cast<double>(voicesWork));
    // A preempted sample counts as an outlier; the voices left take their
    // share of the time.
    const double counted =
        std::min(static_cast<double>(voicesTime), static_cast<double>(voicesWork) *
                                                      std::max(UnitTimeOverWindow(), timePerUnit) *
                                                      kEstimateOutlier);
    const double share =
        voicesWork > 0 ? static_cast<double>(workLeft) / static_cast<double>(voicesWork) : 0.0;
    AverageVoicesWork(static_cast<double>(workLeft), counted * share, 1);
    if (walk.anyRemoved)
        voices.erase(std::remove(voices.begin(), voices.end(), nullptr), voices.end());
    return EndSample(walk.mix, walk.anySounded, out);
}

void CEngine::WalkVoices(size_t done, SLOW_WALK& walk)
{
    // The voices that waited in the last sample go first; without waiting
    // the walk is in list order.
    const size_t count = voices.size();
    size_t first = 0;
    if (firstWaitingVoice != nullptr)
    {
        first = static_cast<size_t>(std::find(voices.begin(), voices.end(), firstWaitingVoice) -
                                    voices.begin());
        if (first == count)
            first = 0;
        firstWaitingVoice = nullptr;
    }

    const int32_t workAtStart =
        sampleWorkLeft - static_cast<int32_t>(done) * kPriceQuickVoiceSample;
    int32_t workLeft = workAtStart;
    float mix = walk.mix;
    bool anySounded = walk.anySounded;
    bool anyRemoved = false;
    size_t index = first + done;
    size_t n = done;
    for (; n < count; ++n, ++index)
    {
        if (index == count)
            index = 0;
        CVoice* voice = voices[index];
        // Once the sample's work is spent the rest wait, untouched, and go
        // first in the next sample.
        if (workLeft <= 0)
        {
            firstWaitingVoice = voice;
            break;
        }
        // Once a render has reached the depth limit the rest wait untouched.
        if (depthExceeded)
            break;
        float sample = 0.0f;
        if (voice->RenderQuickly(&sample))
        {
            workLeft -= kPriceQuickVoiceSample;
            voice->context.sampleWork = kPriceQuickVoiceSample;
            mix += sample;
            anySounded = true;
            continue;
        }
        int32_t work = 0;
        if (!RenderVoice(voice, &sample, &work))
        {
            // Its root instance has ended, or is ending as leftover work.
            DisposeVoice(voice);
            voices[index] = nullptr;
            anyRemoved = true;
        }
        else
        {
            voice->context.sampleWork = work;
            mix += sample;
            anySounded = true;
        }
        workLeft -= work;
    }
    walk.first = first;
    walk.visited = n;
    walk.work = static_cast<int64_t>(workAtStart - workLeft);
    walk.mix = mix;
    walk.anySounded = anySounded;
    walk.anyRemoved = anyRemoved;
}

int64_t CEngine::StopHeaviestVoices(size_t first, size_t done, size_t visited, int64_t voicesWork)
{
    // Their share of real time left, so that the debt is paid within a few
    // milliseconds. A burst (voices starting their call trees, a kill of many
    // records, a preempted sample) may put the credit in debt while the
    // voices themselves fit: then none is stopped. The prices weigh the
    // voices against each other; what a unit takes converts the target.
    // What it took over the window is right whatever the samples do, but
    // holds a burst (voices starting their trees on cold memory) for some
    // hundred samples; the estimate of the last samples forgets that at
    // once, but rises with each slow sample and leans to the lighter kind
    // where two kinds alternate. A stop cannot be undone: the lower of the
    // two for the first stops of a debt. More stop in it only where those
    // were too few, as the window tells: the debt grew by more than a
    // preempted sample or two can, or was not paid back at all over the
    // window, or the credit kept falling over two stretches since. Else each
    // sample of a long debt that read the estimate high would stop a few
    // more voices.
    const bool stoppedBefore = creditAtLastStop < 0;
    const double fall = creditFall.Sustained();
    // The machine is slow for now, not for a spell: the debt grew by more
    // than two samples may charge since the last stops, or the credit kept
    // falling over two stretches since.
    const bool slowForNow =
        workCredit < creditAtLastStop - 2 * kMaxSampleCharge || (stoppedBefore && fall > 0.0);
    const bool tooFew = slowForNow ||
                        (stoppedBefore && workCredit <= creditAtLastStop &&
                         sampleCounter.load(std::memory_order_relaxed) - sampleAtLastStop >
                             kVoicesWorkAverageSamples) ||
                        fall > 0.0;
    if (stoppedBefore && !tooFew)
        return voicesWork;
    // What the voices take a sample, sustained, sets how much of their work
    // stops: in a burst every voice weighs many times its usual, and to stop
    // until the burst fits would stop nearly all. A burst lasts a sample;
    // work that grows stays, and the last sample tells it before the
    // average does.
    const double sustained =
        std::min(static_cast<double>(voicesWork), std::max(voicesWorkAverage, lastVoicesWork));
    double unitTime = tooFew ? UnitTimeOverWindow() : std::min(UnitTimeOverWindow(), timePerUnit);
    // Where the credit kept falling, its fall tells what a sample took,
    // samples too long for the estimates included.
    if (fall > 0.0 && sustained > 0.0)
        unitTime = std::max(unitTime, (static_cast<double>(sampleRefill) + fall) / sustained);
    // A slow spell of the machine shows in both as if for good: until it
    // has lasted, what a unit took over the last second or so caps them
    // (LongUnitTime.h).
    const double longTime = longUnitTime.Value();
    if (!slowForNow && longTime > 0.0)
        unitTime = std::min(unitTime, longTime);
    const double target =
        static_cast<double>(GetSampleRealTime() * kStopTargetPercent / 100) / unitTime;
    if (sustained <= target)
        return voicesWork;
    const auto keep = static_cast<int64_t>(static_cast<double>(voicesWork) * target / sustained);
    const int64_t walked = voicesWork;
    const int64_t start = clock->Now();
    const int64_t pricedAtStart = PricedSoFar();
    const size_t count = voices.size();
    meter.clear();
    // The walk's order, from `first` round the list (no division a voice:
    // thousands may be visited).
    size_t index = first;
    for (size_t k = 0; k < visited; ++k, ++index)
    {
        if (index == count)
            index = 0;
        const CVoice* voice = voices[index];
        if (voice != nullptr)
            meter.emplace_back(k < done ? kPriceQuickVoiceSample : voice->context.sampleWork,
                               index);
    }
    // The heaviest first; among equals the latest started (the list is in
    // start order), so the voices that played first play on. Only as many
    // as may stop in this sample are put in order.
    const auto heavier =
        [](const std::pair<int32_t, size_t>& a, const std::pair<int32_t, size_t>& b)
    { return a.first != b.first ? a.first > b.first : a.second > b.second; };
    const auto stoppable =
        meter.begin() + static_cast<std::ptrdiff_t>(std::min(meter.size(), kMaxStopsPerSample));
    std::nth_element(meter.begin(), stoppable, meter.end(), heavier);
    std::sort(meter.begin(), stoppable, heavier);
    // Thousands may go at once: past the first few, one line tells how many
    // more, as a line each would cost more than the voices did. The messages
    // are priced into the next sample (this one is settled).
    int32_t stopped = 0;
    for (auto entry = meter.begin(); entry != stoppable && voicesWork > keep; ++entry)
    {
        CVoice*& voice = voices[entry->second];
        if (stopped < kStopMessagesPerSample)
        {
            sampleWorkLeft -= kPriceStop;
            voice->context.Stop(STOP_SUSTAINED_WORK);
        }
        else
            voice->context.StopQuietly(STOP_SUSTAINED_WORK);
        ++stopped;
        voice->Kill();
        DisposeVoice(voice);
        voice = nullptr;
        voicesWork -= entry->first;
    }
    if (stopped > 0)
        creditFall.Restart(sampleCounter.load(std::memory_order_relaxed), workCredit);
    if (stopped > kStopMessagesPerSample)
    {
        sampleWorkLeft -= kPriceStop;
        std::printf("WARNING: %d more voices stopped: the voices together did more work than "
                    "real time allows\n",
                    static_cast<int>(stopped - kStopMessagesPerSample));
    }
    // Stops the sample's bound cut short go on in the next.
    if (voicesWork <= keep)
    {
        creditAtLastStop = workCredit;
        sampleAtLastStop = sampleCounter.load(std::memory_order_relaxed);
    }
    // The voices left take their share of what all took.
    const double share = static_cast<double>(voicesWork) / static_cast<double>(walked);
    voicesWorkAverage *= share;
    voicesTimeAverage *= share;
    // The next sample's settling takes the stops' time out of the credit.
    unsettledTime += clock->Since(start, PricedSoFar() - pricedAtStart);
    return voicesWork;
}

void CEngine::ReportDepthExceeded()
{
    if (depthExceeded)
        return;
    std::printf("WARNING: Max depth reached\n");
    depthExceeded = true;
    // Until a compile or a reset, every sample is silent: it passes the gate.
    gateSample = 0;
}

// --- Voices ---

CVoice* CEngine::StartVoice(const std::string& startText, int32_t voiceId, int32_t note,
                            float velocity, std::vector<float> parameters)
{
    SettleQuickSamples();
    const std::string text = startText + " ";
    COMPILE_LOG discarded;
    PARSE_CONTEXT parse{this, this, &discarded, text.c_str()};
    BOX_HEADER header;
    ParseBoxHeader(parse, header);
    // Failed starts too: each may print a message.
    sampleWorkLeft -= kPriceStart;
    CBox* box = FindBox(header.name);
    if (box == nullptr)
        return nullptr;
    sampleWorkLeft -= static_cast<int32_t>(
        std::min<int64_t>(box->EnforceMaxInstances() * kPriceGroupEntry, kWorkCredit));
    if (HasLeftoverWork())
    {
        // Kills over the limit left trees to end in the next samples: the
        // voice starts once they have, on what the name serves then, as it
        // would have at once.
        heldStart = HELD_START{header.name, std::move(header.parameters), voiceId, note,
                               velocity,    std::move(parameters)};
        startHeld = true;
        NoteLeftovers();
        return nullptr;
    }
    return CreateVoice(header.name, header.parameters, voiceId, note, velocity, parameters);
}

CVoice* CEngine::CreateVoice(const std::string& name,
                             const std::vector<std::string>& parameterTexts, int32_t voiceId,
                             int32_t note, float velocity, const std::vector<float>& parameters)
{
    // A kill over the limit can end the box's last instance and let its
    // redefinition in, retiring the box: look the name up again.
    CBox* box = FindBox(name);
    if (box == nullptr)
        return nullptr;

    // Room first: once the voice has started, appending it must not fail,
    // nor may the choice of the heaviest voices allocate. Growing by half
    // keeps a stream of starts from copying the list each time.
    if (voices.size() == voices.capacity())
        voices.reserve(voices.size() + voices.size() / 2 + 16);
    meter.reserve(voices.capacity());
    auto voice = std::make_unique<CVoice>(this, box, voiceId);
    voice->BindVariables();
    voice->WriteSlot(voiceDescription->GetSlotIndex('n'), static_cast<float>(note));
    voice->WriteSlot(voiceDescription->GetSlotIndex('v'), velocity);
    // Parameters resolve and evaluate on the engine's globals.
    COMPILE_LOG discarded;
    PARSE_CONTEXT parse{this, this, &discarded, ""};
    for (const std::string& parameter : parameterTexts)
    {
        if (auto root = ParseCallParameter(parse, parameter))
            voice->context.Push(root->Evaluate(this));
    }
    for (float value : parameters)
        voice->context.Push(value);
    voice->Start();
    // The root instance counts toward this sample's work.
    sampleWorkLeft -= kWorkPerVoice - voice->context.workLeft;
    if (voice->context.IsStopped())
    {
        voice->Kill();
        DisposeVoice(voice.release());
        return nullptr;
    }
    voices.push_back(voice.get());
    // Heavy now: the next timed sample comes within the short gap.
    const int64_t now = sampleCounter.load(std::memory_order_relaxed);
    if (timedSample > now + 2 * kTimedSampleGap && !QuickVoicesLight())
    {
        ScheduleTimedSample(now);
        gateSample = std::min(gateSample, timedSample);
    }
    return voice.release();
}

void CEngine::ResumeHeldStart()
{
    startHeld = false;
    const HELD_START start = std::move(heldStart);
    heldStart = HELD_START();
    try
    {
        CreateVoice(start.name, start.parameterTexts, start.voiceId, start.note, start.velocity,
                    start.parameters);
    }
    catch (const std::bad_alloc&)
    {
        std::printf("WARNING: Out of memory: a start was dropped\n");
    }
}

CVoice* CEngine::FindVoice(int32_t voiceId)
{
    for (CVoice* voice : voices)
        if (voice->GetId() == voiceId)
            return voice;
    return nullptr;
}

void CEngine::ReleaseVoice(int32_t voiceId)
{
    sampleWorkLeft -= static_cast<int32_t>(voices.size()) * kPriceVoiceVisit;
    if (CVoice* voice = FindVoice(voiceId))
        voice->Release();
}

void CEngine::KillVoice(int32_t voiceId)
{
    sampleWorkLeft -= static_cast<int32_t>(voices.size()) * kPriceVoiceVisit;
    if (CVoice* voice = FindVoice(voiceId))
        voice->Kill();
}

void CEngine::ReleaseAllVoices()
{
    sampleWorkLeft -= static_cast<int32_t>(voices.size()) * kPriceVoiceVisit;
    for (CVoice* voice : voices)
        voice->Release();
}

void CEngine::KillAllVoices()
{
    // Their records are priced as they end. The voices leave the list at
    // once; trees that do not end within this sample's share of leftover
    // work end in the next samples, before any command runs.
    sampleWorkLeft -= static_cast<int32_t>(voices.size()) * kPriceVoiceVisit;
    for (CVoice* voice : voices)
    {
        voice->Kill();
        DisposeVoice(voice);
    }
    voices.clear();
    firstWaitingVoice = nullptr;
}

void CEngine::EndTreeOf(CVoice* voice)
{
    NoteLeftovers();
    leftovers->AddKilledVoice(voice);
    ContinueLeftovers();
}

void CEngine::DisposeVoice(CVoice* voice)
{
    voice->LetGoOfId();
    if (voice->context.killed && voice->context.records > 0)
        voice->orphaned = true;
    else
        delete voice;
}

void CEngine::CountRecord(CVoice* voice, int32_t delta)
{
    voice->context.records += delta;
    voice->context.workPerSample -= delta * kPriceRecordSample;
    instanceRecords += delta;
    if (delta < 0)
        ++endedRecords;
}

// --- Compiling ---

void CEngine::CompileScript(const char* script, int32_t replyId)
{
    // Compiles are what leaves memory to free: one that comes every sample
    // must not outrun the freeing, so each first frees what is left.
    disposal->FreeAll();
    // However the compile ends (an allocation may fail), the boxes it
    // replaced go.
    struct RETIRE_REPLACED
    {
        CEngine* engine;
        ~RETIRE_REPLACED() { engine->RetireReplacedBoxes(); }
    } retire{this};
    COMPILE_LOG log;
    // Variables named at the top level, by global commands, are globals.
    PARSE_CONTEXT context{this, this, &log, script};
    CompileText(context);
    if (replyId != 0)
        PushReply(replyId, log.text.c_str());
}

CBox* CEngine::CreateBox(const std::string& name, bool replacing, bool shownInPanel,
                         CSequence* parentSequence)
{
    CBox* box = new CBox(this, name, shownInPanel, parentSequence);
    if (name.empty())
    {
        anonymousBoxes.emplace(box->serial, box);
    }
    else if (replacing)
    {
        CBox*& pending = pendingBoxes[name];
        CBox* displaced = pending;
        pending = box;
        if (displaced != nullptr)
            RetireBox(displaced);
        CBox* live = FindBox(name);
        if (live != nullptr && live->instances.empty())
        {
            // Its callers are relinked, and it is retired, when the compile
            // ends: a box redefined many times relinks each call once.
            replacedBoxes.push_back(live);
            PromotePendingBox(live);
            anyBoxShownInPanel = shownLiveBoxes > 0; // as retiring it would
        }
    }
    else
    {
        SetLiveBox(name, box);
    }
    if (shownInPanel)
        anyBoxShownInPanel = true;
    return box;
}

void CEngine::ErasePendingBox(const std::string& name)
{
    const auto found = pendingBoxes.find(name);
    if (found == pendingBoxes.end())
        return;
    CBox* box = found->second;
    pendingBoxes.erase(found);
    RetireBox(box);
}

// --- Boxes and redefinition ---

CBox* CEngine::FindBox(const std::string& name) const
{
    const auto found = boxes.find(name);
    return found == boxes.end() ? nullptr : found->second;
}

bool CEngine::HasLeftoverWork() const
{
    return !leftovers->Idle() || startHeld;
}

void CEngine::GoOnWithLeftovers()
{
    // Most samples have none, and leave the share as the last sample with
    // some left it.
    leftoverWorkLeft = kLeftoverWorkPerSample;
    // Timed as the commands are: the held start runs a command's work.
    const CDenormalsOff denormalsOff;
    const int64_t start = clock->Now();
    const int64_t pricedAtStart = PricedSoFar();
    // Work is spent in this sample: the quick walk counts none.
    quickVoicesFree = 0;
    ContinueLeftovers();
    if (leftovers->Idle())
    {
        if (startHeld)
            ResumeHeldStart();
        // Memory is freed from time the voices leave over, while the credit
        // is at least half full: freeing never puts the engine in debt, and
        // never holds a start back. A compile frees what is left
        // (CompileScript).
        if (workCredit > kWorkCredit / 2)
        {
            const int64_t before = leftoverWorkLeft;
            disposal->FreeSome(&leftoverWorkLeft);
            leftoverWorkDone += before - leftoverWorkLeft;
        }
        anyLeftovers = HasLeftoverWork() || !disposal->Empty();
        // The next kill or swap begins with a share of its own.
        if (!anyLeftovers)
            leftoverWorkLeft = kLeftoverWorkPerSample;
    }
    unsettledTime += clock->Since(start, PricedSoFar() - pricedAtStart);
}

void CEngine::ContinueLeftovers()
{
    const int64_t before = leftoverWorkLeft;
    const int64_t ended = endedRecords;
    leftovers->Continue(&leftoverWorkLeft);
    // The records ended are priced as every end is. The stretch this runs
    // in (this sample's leftovers, a command, the voices' walk, the stops)
    // is timed on the clock, this work with it.
    leftoverWorkDone += before - leftoverWorkLeft - (endedRecords - ended) * kPriceRecordEnd;
}

void CEngine::FinishLeftovers()
{
    int64_t units = kUnlimitedWork;
    leftovers->Continue(&units);
}

void CEngine::DetachBox(CBox* box)
{
    UnregisterBox(box);
    box->LeaveGroup();
}

void CEngine::RetireBox(CBox* box)
{
    DetachBox(box);
    NoteLeftovers();
    leftovers->AddRetired(box);
}

void CEngine::HandOverModel()
{
    NoteLeftovers();
    leftovers->Drop();
    startHeld = false;
    heldStart = HELD_START();
    std::vector<CVoice*> playing;
    playing.swap(voices);
    for (CVoice* voice : playing)
        voice->LetGoOfId();
    disposal->AddVoices(std::move(playing));
    firstWaitingVoice = nullptr;
    DestroyBoxes();
    instanceRecords = 0;
}

void CEngine::DestroyBoxes()
{
    // Every box goes, so no call needs relinking, and the maps go whole.
    disposal->AddCallSites(callSites.TakeAll());
    std::map<std::string, CBox*> live;
    std::map<std::string, CBox*> waiting;
    std::map<int64_t, CBox*> nested;
    live.swap(boxes);
    waiting.swap(pendingBoxes);
    nested.swap(anonymousBoxes);
    shownLiveBoxes = 0;
    disposal->AddBoxes(std::move(live));
    disposal->AddBoxes(std::move(waiting));
    disposal->AddNodes(std::move(nested));
    for (CBox* box : replacedBoxes)
        disposal->AddBox(box);
    replacedBoxes.clear();
}

void CEngine::SwapPendingBox(CBox* oldBox)
{
    CBox* newBox = PromotePendingBox(oldBox);
    if (newBox == nullptr)
        return;
    // The successor serves the name at once, and a call not yet relinked
    // follows the old box to it; the relink, and the old box's retirement
    // after it, are leftover work, done now within this sample's share.
    oldBox->successor = newBox;
    DetachBox(oldBox);
    NoteLeftovers();
    leftovers->AddRelink(oldBox, newBox);
    ContinueLeftovers();
}

void CEngine::RelinkCalls(const CBox* oldBox, CBox* newBox)
{
    for (CBox* caller : callSites.CallingBoxes(oldBox))
        caller->RebindCalls(oldBox, newBox);
}

CBox* CEngine::PromotePendingBox(const CBox* oldBox)
{
    const auto pending = pendingBoxes.find(oldBox->name);
    if (pending == pendingBoxes.end())
        return nullptr;
    CBox* newBox = pending->second;
    pendingBoxes.erase(pending);
    SetLiveBox(newBox->name, newBox);
    return newBox;
}

void CEngine::RetireReplacedBoxes()
{
    if (!replacedBoxes.empty())
    {
        // Retiring recomputes the panel flag, which keeps the value the
        // replacements gave it.
        const bool shown = anyBoxShownInPanel;
        for (CBox* oldBox : replacedBoxes)
            RelinkCalls(oldBox, FindBox(oldBox->name));
        for (CBox* oldBox : replacedBoxes)
            RetireBox(oldBox);
        replacedBoxes.clear();
        anyBoxShownInPanel = shown;
    }
    // The compile finishes the retirements it made (failed and displaced
    // redefinitions too): its `run` lines, and every command after it, find
    // them done. Only the memory is freed later.
    FinishLeftovers();
}

void CEngine::SetLiveBox(const std::string& name, CBox* box)
{
    CBox*& entry = boxes[name];
    if (entry != nullptr && entry->shownInPanel)
        --shownLiveBoxes;
    entry = box;
    if (box->shownInPanel)
        ++shownLiveBoxes;
}

void CEngine::UnregisterBox(CBox* box)
{
    // A box is live only under its own name.
    const auto live = boxes.find(box->name);
    if (live != boxes.end() && live->second == box)
    {
        if (box->shownInPanel)
            --shownLiveBoxes;
        boxes.erase(live);
    }
    anyBoxShownInPanel = shownLiveBoxes > 0;
    anonymousBoxes.erase(box->serial);
}

// --- Box list and bindings ---

void CEngine::BuildBoxList()
{
    boxList.clear();
    std::string text = "[";
    bool first = true;
    for (const auto& entry : boxes)
    {
        const CBox* box = entry.second;
        if (anyBoxShownInPanel && !box->shownInPanel)
            continue;
        if (!first)
            text += ",";
        first = false;
        text += "\n  { \"Name\": \"";
        AppendEscaped(text, box->name);
        text += "\" ";
        if (!box->parameters.empty())
        {
            text += ", \"Parameters\": [ ";
            for (size_t i = 0; i < box->parameters.size(); ++i)
            {
                if (i > 0)
                    text += ", ";
                text += "\"";
                AppendEscaped(text, std::string(1, box->parameters[i]));
                text += "\"";
            }
            text += " ] ";
        }
        text += "}";
    }
    text += "\n]\n";
    if (text.size() < static_cast<size_t>(kBoxListBufferSize))
        boxList = text;
}

bool CEngine::BindNotes(int first, int last, const std::string& box)
{
    if (FindBox(box) == nullptr)
        return false;
    // Only MIDI notes can sound: a huge range must not stall the audio thread.
    const int low = std::max(std::min(first, last), kLowestMidiNote);
    const int high = std::min(std::max(first, last), kHighestMidiNote);
    for (int note = low; note <= high; ++note)
    {
        {
            std::lock_guard<std::mutex> guard(noteBindingsLock);
            noteBindings[note] = box;
        }
        PushMessage(MSG_NOTE_BINDING, box.c_str(), note);
    }
    return true;
}

void CEngine::BindController(int controller, char letter)
{
    ResolveVariable(letter);
    BindVariables();
    controllerBindings[controller] = letter;
}

void CEngine::BindKey(char key, const std::string& box)
{
    keyBindings[key] = box;
}

std::string CEngine::GetBoxForNote(int note) const
{
    std::lock_guard<std::mutex> guard(noteBindingsLock);
    const auto found = noteBindings.find(note);
    return found == noteBindings.end() ? std::string() : found->second;
}

void CEngine::SetControllerValue(int controller, int value)
{
    const auto binding = controllerBindings.find(controller);
    if (binding == controllerBindings.end())
        return;
    if (VARIABLE_SLOT* slot = FindSlot(binding->second))
        slot->Set(static_cast<float>(value));
}

// --- Diagnostics ---

void CEngine::PrintAllInstances()
{
    std::printf("*** ALL INSTANCES ***\n");
    for (const auto& entry : boxes)
        entry.second->PrintInstances();
    for (const auto& entry : anonymousBoxes)
        entry.second->PrintInstances();
    std::printf("End of list\n");
    std::printf("\n");
}
