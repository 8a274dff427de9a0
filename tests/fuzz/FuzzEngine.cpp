// libFuzzer target: one engine per input, driven the way the plug-in drives it.
//
// Input layout: the script, then optionally a NUL byte and a control program.
// The script may hold several scripts separated by form feeds ('\f'); the
// first is compiled first. Then the control program runs, one operation per
// byte, each reading its operands from the bytes after it (missing bytes read
// as 0). An input without a NUL (every seed) runs kDefaultProgram.
//
//   op % kOperationCount   operands             what the host would do
//   0 note on              note, velocity       MIDI key through the midikey bindings
//   1 note off             note                 release of that key's voices
//   2 controller           number, value        MIDI controller change
//   3 box trigger          box, note, velocity, boxes-panel click: parameter i of the
//                          text                 box is kParameterTexts[text + i]
//   4 start text           box, count, text     run("box:arg:arg"): count % 4 arguments,
//                                               argument i is kArgumentTexts[text + i]
//   5 render               n                    (n + 1) * 4 samples, then read the messages
//   6 recompile            cut                  cut < 128: script cut % (number of scripts);
//                                               else a prefix of the first (editing half-way)
//   7 reset                -                    the editor's reset
//   8 voice command        kind, voice          kill all, release all, kill or release
//                                               a started voice, print instances
//   9 tempo                index                host tempo from kTempos
//   10 sample rate         index                host rate from kSampleRates
//   11 edited recompile    shift, line          the first script with every digit raised
//                                               by shift (mod 10) and line `line` left out
//   12 crowd               box, n               (n + 1) * 16 notes of one box, as fast as
//                                               the ring takes them
//   13 checked command     kind, voice          compile, reset, kill all, release or note
//                                               on, which must get through within
//                                               kCommandWaitSamples and do what it says
//   14 ids come round      id                   with no host command nor `run` line
//                                               queued, the process-wide id counter back
//                                               to 16384 + id, as after a whole turn: the
//                                               ids the run took first, some still held
//                                               by voices, come again
//
// After the program, 256 more samples let the voices play on. A run renders
// at most kMaxSamples samples in all and compiles at most kMaxCompiles times.
// Every sample must be finite, rendering must keep up with real time, no
// compile may hold the audio thread too long (COverloadWatch) and no two
// voices, nor a voice and a queued command, may share an id; else the run
// aborts. Each run starts the id counter at 16384, so that it replays alike.
// Standard output (compile messages, print items) goes to /dev/null.

#include <sys/resource.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "Engine.h"
#include "EngineMessage.h"
#include "OverloadWatch.h"
#include "model/Box.h"
#include "runtime/Voice.h"

namespace
{

// Two seconds at the lowest rate of kSampleRates. More samples cost runs per
// second, and a run must stay well inside the time-out even when every
// sample spends the engine's whole work budget.
constexpr int kMaxSamples = 2048;
// Compiles dominate a run's cost; a few are enough to meet redefinitions.
constexpr int kMaxCompiles = 6;
constexpr int kOperationCount = 15;
// Notes one run may start through crowds: thousands of voices at once, and
// still a run of seconds under the sanitizers.
constexpr int kMaxCrowdNotes = 8192;
// A host command gets through within one block of 512 samples at 48 kHz of
// its push, whatever the script queued before it and however deep the
// engine's debt. Every sample counts.
constexpr int kCommandWaitSamples = 512;
// The first command id of the process.
constexpr int32_t kFirstId = 16384;
// The plug-in compiles on the host's audio thread, whose stack may be small;
// the engine must survive 1 MB. AddressSanitizer's frames are about three
// times the size of a release build's (measured on nested boxes).
constexpr rlim_t kStackBytes = 3 * 1024 * 1024;

// Numbers as a user types them into a parameter field of the boxes panel.
const char* const kParameterTexts[] = {
    "0",   "1",    "-1",  "0.5",   "440",   "1e30", "-1e30", "3e38",
    "inf", "-inf", "nan", "1e-30", "65536", "-0",   "abc",   "",
};

// Arguments of a start text, read by the expression lexer. The whole text
// must fit a command's name field.
const char* const kArgumentTexts[] = {
    "0",   "1",    "-1", "60", "c4",  "C#9",   "0.5", "%a",          "%n",
    "#60", "@440", "~1", "!2", "-12", "1.2.3", "%",   "99999999999",
};

// What hosts send, the odd ones included: a play head may report 0.
const float kTempos[] = {120.0f, 60.0f,  240.0f, 1.0f,  999.0f, 33.3f,
                         0.5f,   480.0f, 0.0f,   1e-4f, 1e7f,   -120.0f};
// The processor's rate before prepareToPlay is 0.
const int kSampleRates[] = {48000, 44100, 96000, 8000, 192000, 22050,   11025,
                            1000,  0,     1,     7,    384000, INT_MAX, 2000000};

// Key 60 on and off around a trigger and a start of the first boxes, a
// recompile while they play, a reset, and more notes after it; then an
// edited recompile, a crowd of notes, and a stop and a compile that must get
// through.
// clang-format off
const uint8_t kDefaultProgram[] = {
    0, 60, 100,         // note on C4
    3, 0, 64, 100, 8,   // trigger the first box
    4, 1, 2, 3,         // start the second box with two arguments
    5, 63,              // 256 samples
    1, 60,              // note off
    5, 127,             // 512 samples
    2, 1, 127,          // controller 1
    0, 48, 127,         // two more keys
    0, 72, 1,
    5, 63,
    6, 0,               // recompile
    5, 63,
    8, 2, 0,            // kill the first started voice
    5, 31,
    7,                  // reset
    6, 0,               // compile again
    0, 64, 90,
    5, 127,
    11, 3, 255,         // the script with its numbers changed
    12, 0, 15,          // 256 notes of the first box
    5, 15,
    13, 2, 0,           // a stop that must get through
    13, 0, 0,           // and a compile
};
// clang-format on

template <typename T, size_t N> const T& Pick(const T (&table)[N], size_t index)
{
    return table[index % N];
}

// The watch is calibrated once per process, before the first run.
COverloadWatch watch;

void Fail(const char* what, int32_t id)
{
    std::fprintf(stderr, "brambold_fuzz: %s (command %d)\n", what, id);
    std::abort();
}

class CFuzzRun
{
public:
    CFuzzRun(const uint8_t* data, size_t size) : engine(kSampleRates[0])
    {
        const auto* separator = static_cast<const uint8_t*>(std::memchr(data, 0, size));
        const size_t scriptSize = separator != nullptr ? size_t(separator - data) : size;
        const std::string text(reinterpret_cast<const char*>(data), scriptSize);
        for (size_t begin = 0;;)
        {
            const size_t end = text.find('\f', begin);
            scripts.push_back(text.substr(begin, end - begin));
            if (end == std::string::npos)
                break;
            begin = end + 1;
        }
        if (separator != nullptr)
            control.assign(separator + 1, data + size);
        else
            control.assign(std::begin(kDefaultProgram), std::end(kDefaultProgram));
        // The engine seeds noise from the clock; a finding must replay alike.
        std::srand(1);
    }

    void Run()
    {
        nextCommandId.store(kFirstId);
        Compile(scripts[0]);
        while (cursor < control.size() && samplesLeft > 0)
            Execute(Next());
        Render(256);
        CheckIds();
    }

private:
    uint8_t Next() { return cursor < control.size() ? control[cursor++] : 0; }

    void Execute(uint8_t operation)
    {
        switch (operation % kOperationCount)
        {
        case 0:
        {
            const int note = Next() & 127;
            const int velocity = Next() & 127;
            NoteOn(note, velocity);
            break;
        }
        case 1:
            NoteOff(Next() & 127);
            break;
        case 2:
        {
            const int controller = Next() & 127;
            const int value = Next() & 127;
            engine.PushCommand(CMD_CONTROLLER, "", 0, controller, value);
            break;
        }
        case 3:
            TriggerBox();
            break;
        case 4:
            StartText();
            break;
        case 5:
            Render((Next() + 1) * 4);
            CheckIds();
            break;
        case 6:
        {
            const uint8_t cut = Next();
            const std::string& first = scripts[0];
            Compile(cut < 128 ? scripts[cut % scripts.size()]
                              : first.substr(0, first.size() * (cut - 128) / 128));
            break;
        }
        case 7:
            engine.PushCommand(CMD_RESET, "", 0, 0, 0);
            break;
        case 8:
            VoiceCommand();
            break;
        case 9:
            engine.SetBeatsPerMinute(Pick(kTempos, Next()));
            break;
        case 10:
            engine.SetSampleRate(Pick(kSampleRates, Next()));
            break;
        case 11:
        {
            const uint8_t shift = Next();
            const uint8_t line = Next();
            Compile(Edited(shift, line));
            break;
        }
        case 12:
            Crowd();
            break;
        case 13:
            CheckedCommand();
            break;
        default:
            IdsComeRound(Next());
            break;
        }
    }

    // As the MIDI note tracker does it: the box comes from the note binding.
    void NoteOn(int note, int velocity)
    {
        const std::string box = engine.GetBoxForNote(note);
        if (box.empty())
            return;
        const int32_t id = engine.PushCommand(CMD_START_VOICE, box.c_str(), 0, note, velocity);
        if (id != 0)
            started.push_back({id, note});
    }

    void NoteOff(int note)
    {
        for (const STARTED& voice : started)
            if (voice.note == note)
                engine.PushCommand(CMD_RELEASE_VOICE, "", voice.id, 0, 0);
    }

    // A live box by its place in name order; one place past the last is a
    // name of no box.
    std::string BoxName(uint8_t place) const
    {
        const size_t index = place % (engine.boxes.size() + 1);
        if (index == engine.boxes.size())
            return "nobox";
        return std::next(engine.boxes.begin(), static_cast<std::ptrdiff_t>(index))->first;
    }

    void TriggerBox()
    {
        const std::string name = BoxName(Next());
        const int note = Next() & 127;
        const int velocity = Next() & 127;
        const uint8_t text = Next();
        const CBox* box = engine.FindBox(name);
        const size_t parameters = box != nullptr ? box->parameters.size() : 0;
        for (size_t i = 0; i < parameters; ++i)
            engine.PushCommand(CMD_PUSH_PARAMETER, Pick(kParameterTexts, text + i), 0, 0, 0);
        const int32_t id = engine.PushCommand(CMD_SPAWN_VOICE, name.c_str(), 0, note, velocity);
        if (id != 0)
            started.push_back({id, note});
    }

    void StartText()
    {
        std::string text = BoxName(Next());
        const int arguments = Next() % 4;
        const uint8_t first = Next();
        for (int i = 0; i < arguments; ++i)
            text += std::string(":") + Pick(kArgumentTexts, first + i);
        // A text longer than a command holds is refused by the push.
        const int32_t id = engine.PushCommand(CMD_START_VOICE, text.c_str(), 0, 60, 0);
        if (id != 0)
            started.push_back({id, 60});
    }

    void VoiceCommand()
    {
        const uint8_t kind = Next() % 5;
        const uint8_t pick = Next();
        const int32_t id = PickStarted(pick);
        switch (kind)
        {
        case 0:
            engine.PushCommand(CMD_KILL_ALL, "", 0, 0, 0);
            break;
        case 1:
            engine.PushCommand(CMD_RELEASE_ALL, "", 0, 0, 0);
            break;
        case 2:
            engine.PushCommand(CMD_KILL_VOICE, "", id, 0, 0);
            break;
        case 3:
            engine.PushCommand(CMD_RELEASE_VOICE, "", id, 0, 0);
            break;
        default:
            engine.PushCommand(CMD_PRINT_INSTANCES, "", 0, 0, 0);
            break;
        }
    }

    int32_t PickStarted(uint8_t pick) const
    {
        return started.empty() ? 0 : started[pick % started.size()].id;
    }

    // The first script as a user edits it while it plays: other numbers
    // (durations, maxinst, notes) and one line gone, so boxes change shape
    // and group under their old names.
    std::string Edited(uint8_t shift, uint8_t line) const
    {
        std::string text;
        size_t lineIndex = 0;
        for (const char c : scripts[0])
        {
            if (lineIndex != line)
                text += c >= '0' && c <= '9' ? static_cast<char>('0' + (c - '0' + shift) % 10) : c;
            if (c == '\n')
                ++lineIndex;
        }
        return text;
    }

    // Notes of one box as fast as the host's ring takes them: thousands of
    // voices when the box lasts.
    void Crowd()
    {
        const std::string name = BoxName(Next());
        const int count = (Next() + 1) * 16;
        for (int i = 0; i < count && crowdNotes < kMaxCrowdNotes && samplesLeft > 0; ++i)
        {
            const int note = i & 127;
            const int32_t id = engine.PushCommand(CMD_START_VOICE, name.c_str(), 0, note, 100);
            if (id == 0)
            {
                Render(1);
                continue;
            }
            ++crowdNotes;
            started.push_back({id, note});
        }
    }

    // A command of the user's that must get through whatever the script
    // floods the engine with, and then must have done its work.
    // Renders sample by sample until done(), failing with `what` after
    // kCommandWaitSamples. False when the run's samples ran out first.
    template <class DONE> bool WaitUntil(DONE done, const char* what, int32_t id)
    {
        for (int waited = 0; !done(); Render(1))
        {
            if (samplesLeft == 0)
                return false;
            if (++waited > kCommandWaitSamples)
                Fail(what, id);
        }
        return true;
    }

    // As if the counter had gone all the way round. Queued commands would no
    // longer sort in push order behind the new ones: only spawns may wait,
    // which start nothing.
    void IdsComeRound(uint8_t offset)
    {
        CheckIds();
        if (engine.commands.Count() == 0 && engine.scriptStarts.Runs() == 0)
            nextCommandId.store(kFirstId + offset);
    }

    // Ids held now: every voice's, and every queued command's. No two alike.
    void CheckIds()
    {
        std::vector<int32_t> held;
        for (const CVoice* voice : engine.voices)
            held.push_back(voice->context.voiceId);
        engine.commands.AnyQueued(
            [&held](const ENGINE_COMMAND& command)
            {
                held.push_back(command.id);
                return false;
            });
        for (int32_t i = 0, slot = engine.scriptStarts.ReadIndex(); i < engine.scriptStarts.Count();
             ++i, slot = (slot + 1) % CScriptStarts::kSize)
            held.push_back(engine.scriptStarts.At(slot).id);
        std::sort(held.begin(), held.end());
        const auto twice = std::adjacent_find(held.begin(), held.end());
        if (twice != held.end())
            Fail("two voices or queued commands share an id", *twice);
    }

    void CheckedCommand()
    {
        const uint8_t kind = Next() % 5;
        const int32_t voice = PickStarted(Next());
        // A name the push refuses (too long) starts nothing, checked or not.
        const std::string box = BoxName(0);
        if (samplesLeft < 2 * kCommandWaitSamples || (kind == 0 && compiles >= kMaxCompiles) ||
            (kind == 4 && box.size() > static_cast<size_t>(kCommandNameLength)))
            return;
        // Commands the program queued before may fill the ring: they drain.
        if (!WaitUntil([this] { return engine.commands.Count() < kCommandRingSize; },
                       "the host's ring stayed full", 0))
            return;
        int32_t id = 0;
        switch (kind)
        {
        case 0:
            id = PushCompile(scripts[0]);
            break;
        case 1:
            engine.SetBeatsPerMinute(77.0f); // the reset sets it back
            id = engine.PushCommand(CMD_RESET, "", 0, 0, 0);
            break;
        case 2:
            id = engine.PushCommand(CMD_KILL_ALL, "", 0, 0, 0);
            break;
        case 3:
            id = engine.PushCommand(CMD_RELEASE_VOICE, "", voice, 0, 0);
            break;
        default:
            id = engine.PushCommand(CMD_START_VOICE, box.c_str(), 0, 60, 100);
            break;
        }
        if (id == 0)
            Fail("the host's ring refused a command with room for it", 0);
        if (!WaitUntil([this, id] { return Taken(id); }, "a host command did not get through", id))
            return;
        // Nothing the script queued after the command may undo it.
        if (kind == 1 && !(engine.boxes.empty() && engine.voices.empty() &&
                           engine.noteBindings.empty() && engine.beatsPerMinute == 120.0f))
            Fail("the engine is not reset after a reset", id);
        if (kind == 2)
            for (const CVoice* left : engine.voices)
                if (IsEarlierCommandId(left->context.voiceId, id))
                    Fail("a voice outlived a kill-all", id);
        if (kind == 3)
            if (const CVoice* released = engine.FindVoice(voice))
                if (released->context.released == 0)
                    Fail("a released voice is not released", id);
        CheckIds();
    }

    // Whether the drain has taken the host command of that id.
    bool Taken(int32_t id) const
    {
        const ENGINE_COMMAND* front = engine.commands.Front();
        return front == nullptr || IsEarlierCommandId(id, front->id);
    }

    // The compile runs inside the next sample, as in the plug-in.
    void Compile(const std::string& text)
    {
        if (compiles >= kMaxCompiles)
            return;
        PushCompile(text);
        Render(1);
    }

    int32_t PushCompile(const std::string& text)
    {
        ++compiles;
        const int32_t id = engine.PushCommand(CMD_COMPILE, text.c_str(), 0, 0, 0);
        if (id != 0)
            queuedCompiles.push_back(id);
        return id;
    }

    void Render(int count)
    {
        count = std::min(count, samplesLeft);
        while (count > 0)
        {
            // A sample that may run a compile is timed alone: the compile is
            // held to its own bound, and its time is no rendering.
            const bool compiling = !queuedCompiles.empty();
            const int batch = compiling ? 1 : count;
            const double start = COverloadWatch::ThreadSeconds();
            for (int i = 0; i < batch; ++i)
                RenderOne();
            const double seconds = COverloadWatch::ThreadSeconds() - start;
            const int32_t compiled = compiling ? TakeCompiled() : 0;
            if (compiled > 0)
                watch.CheckCompiles(seconds, compiled);
            else
                watch.AddRender(seconds, batch, batch * SampleRealTime());
            count -= batch;
        }
        // The processor reads the message ring once per block.
        ENGINE_MESSAGE message;
        while (engine.PopMessage(message))
        {
        }
    }

    // A sample's real time as the engine counts it, in seconds, but never
    // less than at 192 kHz: above that the one command the engine lets
    // through in every sample, whatever its debt, may take longer than the
    // sample lasts.
    double SampleRealTime() const
    {
        return std::max(static_cast<double>(engine.GetSampleRealTime()) * 1e-9, 1.0 / 192000.0);
    }

    void RenderOne()
    {
        float sample = 0.0f;
        engine.RenderSample(sample);
        --samplesLeft;
        if (!std::isfinite(sample))
        {
            std::fprintf(stderr, "brambold_fuzz: sample %d of the run is %g\n",
                         kMaxSamples - samplesLeft, static_cast<double>(sample));
            std::abort();
        }
    }

    // The queued compiles the drain has taken (run, or discarded by a
    // reset), forgotten.
    int32_t TakeCompiled()
    {
        int32_t taken = 0;
        while (!queuedCompiles.empty() && Taken(queuedCompiles.front()))
        {
            queuedCompiles.erase(queuedCompiles.begin());
            ++taken;
        }
        return taken;
    }

    struct STARTED
    {
        int32_t id;
        int note;
    };

    CEngine engine;
    std::vector<std::string> scripts;
    std::vector<uint8_t> control;
    size_t cursor = 0;
    int samplesLeft = kMaxSamples;
    int compiles = 0;
    int crowdNotes = 0;
    std::vector<int32_t> queuedCompiles;
    std::vector<STARTED> started;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // libFuzzer reports on standard error; the engine's prints are noise.
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
        std::abort();
    // Runs execute on the main thread, whose stack grows only up to this
    // limit; libFuzzer's own frames below them take a few KB.
    rlimit stack{};
    getrlimit(RLIMIT_STACK, &stack);
    stack.rlim_cur = kStackBytes;
    if (setrlimit(RLIMIT_STACK, &stack) != 0)
        std::abort();
    watch.Calibrate();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFuzzRun(data, size).Run();
    return 0;
}
