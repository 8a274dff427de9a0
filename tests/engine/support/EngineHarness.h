#pragma once

// An engine driven through its command ring, as the processor drives it, for
// tests that compile scripts, play boxes and read what the engine posts back.
// Samples are compared as the engine mixes them: the voices' sum divided by
// 10 (see Mixed).

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "Engine.h"
#include "EngineCommand.h"
#include "EngineMessage.h"
#include "model/Box.h"
#include "model/Sequence.h"
#include "runtime/Voice.h"

class CEngineHarness
{
public:
    static constexpr int kRate = 48000;

    // A script given here is compiled at once and must succeed.
    explicit CEngineHarness(const std::string& script = "", int sampleRate = kRate)
        : engine(sampleRate)
    {
        if (!script.empty())
            CompileOk(script);
    }

    // The compile log posted as the reply to this compile, which must be the
    // only reply to it. The note bindings and box list posted with it are
    // kept in the members below.
    std::string Compile(const std::string& script)
    {
        noteBindings.clear();
        boxList.clear();
        const int32_t id = engine.PushCommand(CMD_COMPILE, script.c_str(), 0, 0, 0);
        EXPECT_NE(id, 0);
        engine.ProcessCommands();
        std::string reply;
        int replies = 0;
        ENGINE_MESSAGE message;
        while (engine.PopMessage(message))
        {
            if (message.kind == MSG_NOTE_BINDING)
                noteBindings.emplace_back(message.value, message.text);
            else if (message.kind == MSG_BOX_LIST)
                boxList = message.text;
            else if (message.kind == MSG_REPLY && message.replyId == id)
            {
                reply = message.text;
                ++replies;
            }
        }
        EXPECT_EQ(replies, 1) << script;
        return reply;
    }

    // Compiles and expects success; answers the compile log.
    std::string CompileOk(const std::string& script)
    {
        const std::string log = Compile(script);
        EXPECT_TRUE(Succeeded(log)) << log;
        return log;
    }

    static bool Succeeded(const std::string& log)
    {
        return log.find("Compilation successful.") != std::string::npos;
    }

    // Runs f with standard output (compile logs, warnings) captured; answers it.
    static std::string Quietly(const std::function<void()>& f)
    {
        testing::internal::CaptureStdout();
        f();
        return testing::internal::GetCapturedStdout();
    }

    // Starts a voice at once (no sample rendered); answers its id.
    int32_t Start(const std::string& startText, int note = 60, int velocity = 127)
    {
        const int32_t id =
            engine.PushCommand(CMD_START_VOICE, startText.c_str(), 0, note, velocity);
        engine.ProcessCommands();
        return id;
    }

    void Command(int type, int voiceId = 0)
    {
        engine.PushCommand(type, "", voiceId, 0, 0);
        engine.ProcessCommands();
    }

    std::vector<float> Render(int count)
    {
        std::vector<float> out;
        for (int i = 0; i < count; ++i)
        {
            float sample = 0.0f;
            engine.RenderSample(sample);
            out.push_back(sample);
        }
        return out;
    }

    CBox* Box(const std::string& name) { return engine.FindBox(name); }

    bool HasVoice(int32_t voiceId) { return engine.FindVoice(voiceId) != nullptr; }

    // A global variable's value; a missing one fails the test.
    float Global(char letter)
    {
        VARIABLE_SLOT* slot = engine.FindSlot(letter);
        EXPECT_NE(slot, nullptr) << letter;
        return slot != nullptr ? slot->Get() : -12345.0f;
    }

    CEngine engine;
    std::vector<std::pair<int, std::string>> noteBindings;
    std::string boxList;
};

// The harness as a test fixture.
class EngineHarnessTest : public ::testing::Test, public CEngineHarness
{
};

// Voice samples as the engine's output carries them.
inline std::vector<float> Mixed(std::initializer_list<float> voiceSamples)
{
    std::vector<float> out;
    for (float sample : voiceSamples)
        out.push_back(sample / 10.0f);
    return out;
}

inline std::vector<float> Repeated(float voiceSample, int count)
{
    return std::vector<float>(static_cast<size_t>(count), voiceSample / 10.0f);
}

inline std::vector<float> Joined(std::vector<float> first, const std::vector<float>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Instance records of every box, named and nested.
inline size_t CountRecords(CEngine& engine)
{
    size_t count = 0;
    auto add = [&count](CBox* box)
    {
        count += box->instances.size();
        for (const auto& sequence : box->sequences)
            count += sequence.second->instances.size();
    };
    for (const auto& entry : engine.boxes)
        add(entry.second);
    for (const auto& entry : engine.anonymousBoxes)
        add(entry.second);
    return count;
}
