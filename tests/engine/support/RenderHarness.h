#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "model/Box.h"
#include "Engine.h"
#include "runtime/Voice.h"

// An engine driven through its command ring, for tests that compile scripts
// and play boxes. Samples are compared as the engine mixes them: the voices'
// sum divided by 10 (see Mixed).
class CRenderHarness
{
public:
    explicit CRenderHarness(const std::string& script = "", int sampleRate = 48000)
        : engine(sampleRate)
    {
        if (!script.empty())
            Compile(script);
    }

    // Compiles and expects success; answers the compile log.
    std::string Compile(const std::string& script, bool expectSuccess = true)
    {
        engine.PushCommand(CMD_COMPILE, script.c_str(), 0, 0, 0);
        engine.ProcessCommands();
        std::string log;
        ENGINE_MESSAGE message;
        while (engine.PopMessage(message))
            if (message.kind == MSG_REPLY)
                log = message.text;
        if (expectSuccess)
        {
            EXPECT_NE(log.find("Compilation successful"), std::string::npos) << log;
        }
        return log;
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

    CEngine engine;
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
