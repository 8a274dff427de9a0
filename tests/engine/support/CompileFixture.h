#pragma once

// Compiles scripts the way the processor asks for it (a CMD_COMPILE command
// drained by the engine) and collects what the engine posts back.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Engine.h"
#include "EngineCommand.h"
#include "EngineMessage.h"

class CompileFixture : public ::testing::Test
{
protected:
    static constexpr int kRate = 48000;

    // The compile log posted as the reply to the compile command. The note
    // bindings and box list posted with it are kept in the members below.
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

    static bool Succeeded(const std::string& log)
    {
        return log.find("Compilation successful.") != std::string::npos;
    }

    float Global(char letter)
    {
        VARIABLE_SLOT* slot = engine.FindSlot(letter);
        EXPECT_NE(slot, nullptr) << letter;
        return slot != nullptr ? slot->Get() : -12345.0f;
    }

    CEngine engine{kRate};
    std::vector<std::pair<int, std::string>> noteBindings;
    std::string boxList;
};
