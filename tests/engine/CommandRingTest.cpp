/*
 * Tests the engine's command queues. PushCommand fills the host ring of kCommandRingSize slots and
 * PopCommand drains it, PushScriptStart fills a separate scriptStarts ring, and the global
 * nextCommandId gives each accepted push its id. Ids are at least 16384, rise across engines and
 * resets, wrap from INT32_MAX back to 16384, and skip any id still held by a queued command or a
 * playing voice. Further tests check the fields filled per command type, name length limits,
 * ownership of compile text, pop order across both rings, two producers pushing at once, and a
 * Reset racing a push.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Engine.h"
#include "support/EngineHarness.h"
#include "support/SavedCommandId.h"

TEST(CommandRing, FullRingRefusesThenWrapsToSlotZero)
{
    CEngine engine(48000);
    std::vector<int32_t> ids;
    // Fills every slot; the ids are consecutive because nothing else pushes in between.
    for (int i = 0; i < kCommandRingSize; ++i)
        ids.push_back(engine.PushCommand(CMD_START_VOICE, "box", 0, 60, 127));
    for (size_t i = 1; i < ids.size(); ++i)
        EXPECT_EQ(ids[i], ids[i - 1] + 1);

    // A push on a full ring returns 0, an id that no accepted push gets, and the count stays full.
    EXPECT_EQ(engine.PushCommand(CMD_START_VOICE, "box", 0, 60, 127), 0);
    EXPECT_EQ(engine.commands.Count(), kCommandRingSize);

    ENGINE_COMMAND out;
    // Popping the oldest command frees slot 0.
    ASSERT_TRUE(engine.PopCommand(out));
    EXPECT_EQ(out.id, ids.front());

    // After the last slot the ring comes back to slot 0, so At(0) holds the new command.
    const int32_t wrapped = engine.PushCommand(CMD_KILL_ALL, "", 0, 0, 0);
    ASSERT_NE(wrapped, 0);
    EXPECT_EQ(engine.commands.At(0).id, wrapped);
    EXPECT_EQ(engine.commands.At(0).type, CMD_KILL_ALL);

    // Oldest first, the wrapped entry last.
    for (int i = 1; i < kCommandRingSize; ++i)
    {
        // The rest come out in push order, starting from the second id.
        ASSERT_TRUE(engine.PopCommand(out));
        EXPECT_EQ(out.id, ids[static_cast<size_t>(i)]);
    }
    ASSERT_TRUE(engine.PopCommand(out));
    EXPECT_EQ(out.id, wrapped);
    EXPECT_FALSE(engine.PopCommand(out));
    EXPECT_EQ(out.valid, 1) << "a failed pop leaves out alone";
}

// One row per command type: what is pushed (type, text, voiceId, a, b) and what the popped command
// must hold.
struct FillCase
{
    const char* label;
    int type;
    const char* text;
    int voiceId;
    int a;
    int b;
    const char* name; // expected name field
    int note;
    float velocity;
    int controller;
    int value;
    int outVoiceId;
};

class CommandFill : public ::testing::TestWithParam<FillCase>
{
};

TEST_P(CommandFill, PopReturnsWhatThePushFilled)
{
    const FillCase& c = GetParam();
    CEngine engine(48000);
    // sampleTime comes from sampleCounter, which is set to 1234 here.
    engine.sampleCounter = 1234;
    const int32_t id = engine.PushCommand(c.type, c.text, c.voiceId, c.a, c.b);
    ASSERT_NE(id, 0);

    ENGINE_COMMAND out;
    ASSERT_TRUE(engine.PopCommand(out));
    EXPECT_EQ(out.id, id);
    EXPECT_EQ(out.type, c.type);
    EXPECT_EQ(out.valid, 1);
    EXPECT_EQ(out.sampleTime, 1234);
    EXPECT_STREQ(out.name, c.name);
    EXPECT_EQ(out.note, c.note);
    EXPECT_FLOAT_EQ(out.velocity, c.velocity);
    EXPECT_EQ(out.controller, c.controller);
    EXPECT_EQ(out.value, c.value);
    EXPECT_EQ(out.voiceId, c.outVoiceId);
    // None of these types carries a text, so each pops with a null text.
    EXPECT_EQ(out.text, nullptr);

    // The slot is free again.
    EXPECT_EQ(engine.commands.At(0).valid, 0);
    EXPECT_EQ(engine.commands.At(0).id, 0);
}

// Starts and spawns copy the text into name and a into note, with velocity b/127, so 127 gives
// 1.0, 64 about 0.504 and 0 gives 0. Release and kill keep only voiceId. A controller puts a in
// controller and b in value. Unknown type 42 is filled like a start.
INSTANTIATE_TEST_SUITE_P(
    ByType, CommandFill,
    ::testing::Values(
        FillCase{"StartFullVelocity", CMD_START_VOICE, "lead:2", 9, 60, 127, "lead:2", 60, 1.0f, 0,
                 0, 0},
        FillCase{"StartHalfVelocity", CMD_START_VOICE, "lead", 0, 61, 64, "lead", 61,
                 64.0f / 127.0f, 0, 0, 0},
        FillCase{"RunHasNoVelocity", CMD_START_VOICE, "lead", 0, 0, 0, "lead", 0, 0.0f, 0, 0, 0},
        FillCase{"Spawn", CMD_SPAWN_VOICE, "drum", 0, 60, 63, "drum", 60, 63.0f / 127.0f, 0, 0, 0},
        FillCase{"Parameter", CMD_PUSH_PARAMETER, "0.25", 0, 0, 0, "0.25", 0, 0.0f, 0, 0, 0},
        FillCase{"Release", CMD_RELEASE_VOICE, "ignored", 20000, 5, 6, "", 0, 0.0f, 0, 0, 20000},
        FillCase{"Kill", CMD_KILL_VOICE, "", 20001, 0, 0, "", 0, 0.0f, 0, 0, 20001},
        FillCase{"Controller", CMD_CONTROLLER, "", 0, 7, 127, "", 0, 0.0f, 7, 127, 0},
        FillCase{"UnknownType", 42, "x", 0, 1, 127, "x", 1, 1.0f, 0, 0, 0}),
    [](const ::testing::TestParamInfo<FillCase>& param) { return std::string(param.param.label); });

TEST(CommandRing, CompileOwnsItsTextAndAnEmptyScriptPopsAsNoText)
{
    CEngine engine(48000);
    std::string script(5000, 'x');
    ASSERT_NE(engine.PushCommand(CMD_COMPILE, script.c_str(), 0, 0, 0), 0);
    // An empty script is still accepted, but it pops with a null text rather than an empty string,
    // so a consumer must check for null.
    ASSERT_NE(engine.PushCommand(CMD_COMPILE, "", 0, 0, 0), 0);
    script.assign(5000, 'y'); // the ring holds its own copy

    ENGINE_COMMAND out;
    ASSERT_TRUE(engine.PopCommand(out));
    ASSERT_NE(out.text, nullptr);
    EXPECT_EQ(std::string(out.text), std::string(5000, 'x'));
    ASSERT_TRUE(engine.PopCommand(out));
    EXPECT_EQ(out.text, nullptr);
}

TEST(CommandRing, NameLongerThanTheFieldIsRefused)
{
    CEngine engine(48000);
    // Exactly kCommandNameLength characters still fit; one more is refused.
    const std::string fits(kCommandNameLength, 'a');
    const std::string tooLong(kCommandNameLength + 1, 'a');

    // Start, spawn and push-parameter copy the text into the name field, so all three refuse the
    // long one and the ring stays empty.
    EXPECT_EQ(engine.PushCommand(CMD_START_VOICE, tooLong.c_str(), 0, 60, 127), 0);
    EXPECT_EQ(engine.PushCommand(CMD_SPAWN_VOICE, tooLong.c_str(), 0, 60, 127), 0);
    EXPECT_EQ(engine.PushCommand(CMD_PUSH_PARAMETER, tooLong.c_str(), 0, 0, 0), 0);
    EXPECT_EQ(engine.commands.Count(), 0);

    // Types that carry no name do not care about the text's length.
    EXPECT_NE(engine.PushCommand(CMD_RELEASE_VOICE, tooLong.c_str(), 5, 0, 0), 0);

    ASSERT_NE(engine.PushCommand(CMD_START_VOICE, fits.c_str(), 0, 60, 127), 0);
    ENGINE_COMMAND out;
    // The first pop is the release, the second the start with the full-length name.
    ASSERT_TRUE(engine.PopCommand(out));
    ASSERT_TRUE(engine.PopCommand(out));
    EXPECT_EQ(std::string(out.name), fits);
}

TEST(CommandIds, RiseAcrossEnginesAndResets)
{
    // nextCommandId is shared by every engine and a Reset does not rewind it, so a, b, c and d
    // come out consecutive.
    CEngine first(48000);
    CEngine second(44100);
    const int32_t a = first.PushCommand(CMD_KILL_ALL, "", 0, 0, 0);
    const int32_t b = second.PushCommand(CMD_KILL_ALL, "", 0, 0, 0);
    first.Reset();
    CEngine third(48000);
    const int32_t c = first.PushCommand(CMD_KILL_ALL, "", 0, 0, 0);
    const int32_t d = third.PushCommand(CMD_KILL_ALL, "", 0, 0, 0);
    // 16384 is the floor the counter wraps back to, so even the first id is at least that.
    EXPECT_GE(a, 16384);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(c, b + 1);
    EXPECT_EQ(d, c + 1);
}

TEST(CommandIds, WrapBackTo16384PastTheInt32Range)
{
    CSavedCommandId saved;
    CEngine engine(48000);
    // INT32_MAX is still handed out as an id; the push after it wraps to 16384 instead of
    // overflowing.
    nextCommandId.store(INT32_MAX);
    EXPECT_EQ(engine.PushCommand(CMD_KILL_ALL, "", 0, 0, 0), INT32_MAX);
    EXPECT_EQ(engine.PushCommand(CMD_KILL_ALL, "", 0, 0, 0), 16384);
    EXPECT_EQ(engine.PushCommand(CMD_KILL_ALL, "", 0, 0, 0), 16385);
}

// What holds an id: the engine's own pushes must not take it again once the
// counter has come round.
enum ID_HOLDER
{
    PLAYING_VOICE,
    QUEUED_HOST_COMMAND,
    QUEUED_RUN,
    QUEUED_SPAWN,
};

struct HeldIdCase
{
    const char* label;
    ID_HOLDER holder;
};

class IdAfterTheWrap : public ::testing::TestWithParam<HeldIdCase>
{
};

TEST_P(IdAfterTheWrap, IsSkippedWhileHeld)
{
    // Well above the 16384 floor, so a wrap can come round to it.
    constexpr int32_t kHeld = 30000;
    CSavedCommandId saved;
    CEngineHarness h("tone = { @loop sqr(8) }");
    // Forcing the counter makes the holder below take exactly kHeld, which the check after the
    // switch confirms.
    nextCommandId.store(kHeld);
    int32_t held = 0;
    switch (GetParam().holder)
    {
    case PLAYING_VOICE:
        // The voice that plays keeps the start's id, as HasVoice checks.
        held = h.Start("tone");
        ASSERT_TRUE(h.HasVoice(held));
        break;
    case QUEUED_HOST_COMMAND:
        held = h.engine.PushCommand(CMD_KILL_ALL, "", 0, 0, 0);
        break;
    case QUEUED_RUN:
        held = h.engine.PushScriptStart(CMD_START_VOICE, "tone");
        break;
    case QUEUED_SPAWN:
        held = h.engine.PushScriptStart(CMD_SPAWN_VOICE, "tone");
        break;
    }
    ASSERT_EQ(held, kHeld);

    // Past the int32 range and round again to the held id.
    nextCommandId.store(INT32_MAX);
    // The wrap itself comes first: INT32_MAX, then 16384.
    EXPECT_EQ(h.engine.PushCommand(CMD_CONTROLLER, "", 0, 1, 1), INT32_MAX);
    EXPECT_EQ(h.engine.PushCommand(CMD_CONTROLLER, "", 0, 1, 1), 16384);
    nextCommandId.store(kHeld);
    const int32_t host = h.engine.PushCommand(CMD_CONTROLLER, "", 0, 1, 1);
    // 30000 is held, so this push is skipped on to 30001.
    EXPECT_EQ(host, kHeld + 1);
    // That one is queued now, and skipped in turn; so are the script's pushes.
    nextCommandId.store(kHeld);
    // 30000 and 30001 are both held now, so a script spawn drawing on the same counter gets 30002.
    EXPECT_EQ(h.engine.PushScriptStart(CMD_SPAWN_VOICE, "tone"), kHeld + 2);

    // Once its holder is gone, the id is free again.
    CEngineHarness::Quietly([&] { h.Command(CMD_RESET); });
    nextCommandId.store(kHeld);
    // After CMD_RESET nothing holds 30000 any longer, so the next push gets it back.
    EXPECT_EQ(h.engine.PushCommand(CMD_CONTROLLER, "", 0, 1, 1), kHeld);
}

INSTANTIATE_TEST_SUITE_P(Holders, IdAfterTheWrap,
                         ::testing::Values(HeldIdCase{"PlayingVoice", PLAYING_VOICE},
                                           HeldIdCase{"QueuedHostCommand", QUEUED_HOST_COMMAND},
                                           HeldIdCase{"QueuedRun", QUEUED_RUN},
                                           HeldIdCase{"QueuedSpawn", QUEUED_SPAWN}),
                         [](const ::testing::TestParamInfo<HeldIdCase>& param)
                         { return std::string(param.param.label); });

TEST(CommandIds, AreHeldFromThePushUntilTheirHolderIsGone)
{
    CEngineHarness h("tone = { @loop sqr(8) }");
    const int32_t popped = h.engine.PushCommand(CMD_KILL_ALL, "", 0, 0, 0);
    // An id is held from the moment of the push, before anything pops it.
    EXPECT_TRUE(h.engine.heldIds.IsHeld(popped));
    ENGINE_COMMAND out;
    ASSERT_TRUE(h.engine.PopCommand(out));
    // Popping CMD_KILL_ALL leaves nothing holding its id.
    EXPECT_FALSE(h.engine.heldIds.IsHeld(popped));

    const int32_t playing = h.Start("tone");
    const int32_t failed = h.Start("nobox");
    EXPECT_TRUE(h.engine.heldIds.IsHeld(playing)) << "by its voice";
    // A start of an unknown box makes no voice, so its id is not held.
    EXPECT_FALSE(h.engine.heldIds.IsHeld(failed));
    h.Command(CMD_KILL_ALL);
    // Killing all voices releases the ids they held.
    EXPECT_FALSE(h.engine.heldIds.IsHeld(playing));
}

// A note held through a whole turn of the counter: the next note's release
// reaches that note's voice only, and the old one plays on unreleased.
TEST(CommandIds, AfterTheWrapANoteOffReachesOnlyItsOwnVoice)
{
    constexpr int32_t kFirst = 30000;
    CSavedCommandId saved;
    CEngineHarness h("tone = { @loop sqr(8) }");
    nextCommandId.store(kFirst);
    const int32_t old = h.Start("tone");
    nextCommandId.store(kFirst);
    // The counter is set to 30000 again, but old still holds that id, so this note gets a
    // different one.
    const int32_t note = h.Start("tone");
    ASSERT_NE(note, old);
    // Releases go by id, so only the voice with note's id is marked released.
    h.Command(CMD_RELEASE_VOICE, note);
    ASSERT_TRUE(h.HasVoice(old) && h.HasVoice(note));
    EXPECT_EQ(h.engine.FindVoice(note)->context.released, 1);
    EXPECT_EQ(h.engine.FindVoice(old)->context.released, 0);
}

TEST(CommandIds, RefusedPushTakesNoId)
{
    CEngine engine(48000);
    for (int i = 0; i < kCommandRingSize; ++i)
        engine.PushCommand(CMD_KILL_ALL, "", 0, 0, 0);
    // Read once the ring is full: neither refusal below, full ring or over-long name, may move the
    // counter.
    const int32_t before = nextCommandId.load();
    EXPECT_EQ(engine.PushCommand(CMD_KILL_ALL, "", 0, 0, 0), 0);
    EXPECT_EQ(engine.PushCommand(CMD_START_VOICE, std::string(40, 'n').c_str(), 0, 0, 0), 0);
    EXPECT_EQ(nextCommandId.load(), before);
}

// Which queue a push goes to: HOST uses PushCommand and the commands ring; SCRIPT uses
// PushScriptStart and scriptStarts.
enum RING_SIDE
{
    HOST,
    SCRIPT,
};

struct DrainOrderCase
{
    const char* label;
    int32_t firstId;
    std::vector<RING_SIDE> pushes;
};

class DrainOrder : public ::testing::TestWithParam<DrainOrderCase>
{
};

// The script's starts wait in a ring of their own, yet the drain takes every
// command in the order it was pushed, also where the ids wrap.
TEST_P(DrainOrder, PopTakesBothRingsInPushOrder)
{
    const DrainOrderCase& c = GetParam();
    CSavedCommandId saved;
    CEngine engine(48000);
    // Near INT32_MAX the ids wrap mid-sequence: from INT32_MAX−2 they run INT32_MAX−2,
    // INT32_MAX−1, INT32_MAX, 16384, 16385, 16386, so the pop order cannot simply follow the
    // lowest id.
    nextCommandId.store(c.firstId);
    std::vector<int32_t> pushed;
    for (size_t i = 0; i < c.pushes.size(); ++i)
    {
        // Each push is named by its index, so the name check shows which push came out.
        const std::string name = std::to_string(i);
        pushed.push_back(c.pushes[i] == HOST
                             ? engine.PushCommand(CMD_START_VOICE, name.c_str(), 0, 60, 127)
                             : engine.PushScriptStart(CMD_SPAWN_VOICE, name.c_str()));
        ASSERT_NE(pushed.back(), 0);
    }

    ENGINE_COMMAND out;
    for (size_t i = 0; i < pushed.size(); ++i)
    {
        ASSERT_TRUE(engine.PopCommand(out));
        EXPECT_EQ(out.id, pushed[i]);
        EXPECT_EQ(std::string(out.name), std::to_string(i));
        EXPECT_EQ(out.type, c.pushes[i] == HOST ? CMD_START_VOICE : CMD_SPAWN_VOICE);
    }
    // Both rings are empty once every push has been taken.
    EXPECT_FALSE(engine.PopCommand(out));
}

// In ScriptBeforeTheWrapHostAfter, two script starts get INT32_MAX−1 and INT32_MAX, the host start
// 16384 and the last script start 16385, yet the host start must still pop third.
INSTANTIATE_TEST_SUITE_P(
    Pushes, DrainOrder,
    ::testing::Values(
        DrainOrderCase{"HostFirst", 20000, {HOST, SCRIPT, HOST, SCRIPT, SCRIPT, HOST}},
        DrainOrderCase{"ScriptFirst", 20000, {SCRIPT, HOST, HOST, SCRIPT}},
        DrainOrderCase{"OneRingOnly", 20000, {SCRIPT, SCRIPT, SCRIPT}},
        DrainOrderCase{
            "AcrossTheIdWrap", INT32_MAX - 2, {HOST, SCRIPT, HOST, SCRIPT, HOST, SCRIPT}},
        DrainOrderCase{
            "ScriptBeforeTheWrapHostAfter", INT32_MAX - 1, {SCRIPT, SCRIPT, HOST, SCRIPT}}),
    [](const ::testing::TestParamInfo<DrainOrderCase>& param)
    { return std::string(param.param.label); });

// The script's starts have 64 slots of their own: when they are full its
// next start is lost, and the host's ring still takes all of its 64.
TEST(CommandRing, FullScriptRingLeavesTheHostRingOpen)
{
    CEngine engine(48000);
    // A 40-character name does not fit the name field, so the start is refused and the script ring
    // stays empty.
    EXPECT_EQ(engine.PushScriptStart(CMD_START_VOICE, std::string(40, 'n').c_str()), 0);
    EXPECT_EQ(engine.scriptStarts.Count(), 0) << "a name that does not fit is refused";
    // kSpawnQueueSize starts fill the script ring.
    for (int i = 0; i < kSpawnQueueSize; ++i)
        ASSERT_NE(engine.PushScriptStart(CMD_SPAWN_VOICE, "[spawn]"), 0);
    const int32_t before = nextCommandId.load();
    EXPECT_EQ(engine.PushScriptStart(CMD_SPAWN_VOICE, "[spawn]"), 0);
    EXPECT_EQ(nextCommandId.load(), before) << "a refused start takes no id";

    // The host ring still takes all kCommandRingSize of its commands and then refuses the next.
    for (int i = 0; i < kCommandRingSize; ++i)
        EXPECT_NE(engine.PushCommand(CMD_KILL_ALL, "", 0, 0, 0), 0);
    EXPECT_EQ(engine.PushCommand(CMD_KILL_ALL, "", 0, 0, 0), 0);

    testing::internal::CaptureStdout();
    // Reset empties both rings; its printed line is captured and dropped.
    engine.Reset();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(engine.commands.Count(), 0);
    EXPECT_EQ(engine.scriptStarts.Count(), 0);
}

// Two producers (audio and message thread) and one consumer. Every push must
// get a slot and an id of its own, and an entry is seen only once complete:
// ids come out in rising order, each producer's commands in its own order,
// names intact.
TEST(ConcurrentCommandRing, TwoProducersOneConsumer)
{
    // Far more pushes than the ring holds, so each producer regularly meets a full ring and must
    // retry.
    constexpr int kPerProducer = 20000;
    CEngine engine(48000);
    std::atomic<int> producing{2};

    auto produce = [&engine, &producing](char tag)
    {
        for (int i = 0; i < kPerProducer; ++i)
        {
            const std::string name = std::string(1, tag) + std::to_string(i);
            // Every tenth command carries a heap text too.
            const bool compile = i % 10 == 0;
            // A refused push returns 0; the producer yields and retries, so no command is lost and
            // each producer keeps its own order.
            while (engine.PushCommand(compile ? CMD_COMPILE : CMD_PUSH_PARAMETER, name.c_str(), 0,
                                      i, 0) == 0)
                std::this_thread::yield();
        }
        --producing;
    };

    std::vector<int> nextIndex(2, 0);
    int received = 0;
    int32_t lastId = 0;
    bool ordered = true;
    bool intact = true;
    std::thread consumer(
        [&]
        {
            ENGINE_COMMAND out;
            for (;;)
            {
                // Read before the pop, so the last command pushed is still taken.
                const bool finished = producing.load() == 0;
                if (!engine.PopCommand(out))
                {
                    if (finished)
                        break;
                    std::this_thread::yield();
                    continue;
                }
                // Ids must rise strictly across both producers together, since the pop follows the
                // order the ids were given out.
                ordered = ordered && out.id > lastId;
                lastId = out.id;
                // A compile carries its text in text, the others in name; the first letter tells
                // which producer pushed it.
                const char* text = out.type == CMD_COMPILE ? out.text : out.name;
                const int producer = text != nullptr && text[0] == 'b' ? 1 : 0;
                const int index = nextIndex[static_cast<size_t>(producer)]++;
                const std::string expected =
                    std::string(1, producer ? 'b' : 'a') + std::to_string(index);
                // For the push-parameter commands, the index passed as a is expected back in note.
                intact = intact && text != nullptr && expected == text &&
                         (out.type == CMD_COMPILE || out.note == index);
                ++received;
            }
        });
    std::thread audio(produce, 'a');
    std::thread message(produce, 'b');
    audio.join();
    message.join();
    consumer.join();

    // All 40000 commands arrived, and the ring ends empty.
    EXPECT_EQ(received, 2 * kPerProducer);
    EXPECT_TRUE(ordered);
    EXPECT_TRUE(intact);
    EXPECT_EQ(engine.commands.Count(), 0);
}

// The reset empties the ring while the other producer may be pushing; no text
// may be lost or freed twice.
TEST(ConcurrentCommandRing, ResetAgainstAPushingThread)
{
    CEngine engine(48000);
    std::atomic<bool> done{false};
    testing::internal::CaptureStdout(); // every reset prints a line
    std::thread message(
        [&]
        {
            for (int i = 0; i < 20000; ++i)
                engine.PushCommand(i % 2 ? CMD_COMPILE : CMD_RELEASE_VOICE, "x", 1, 0, 0);
            done = true;
        });
    while (!done.load())
        engine.Reset();
    message.join();
    testing::internal::GetCapturedStdout();

    ENGINE_COMMAND out;
    int left = 0;
    // Drains whatever the last reset left, which can be no more than one ring's worth.
    while (engine.PopCommand(out))
        ++left;
    EXPECT_LE(left, kCommandRingSize);
    EXPECT_EQ(engine.commands.Count(), 0);
}
