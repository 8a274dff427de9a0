#include "EngineCommand.h"

#include <climits>
#include <cstring>
#include <mutex>

#include "Engine.h"

namespace
{
constexpr int32_t kFirstCommandId = 16384;

// The general fill rule: the command carries its text in `name`.
bool CarriesName(int type)
{
    return type != CMD_COMPILE && type != CMD_RELEASE_VOICE && type != CMD_KILL_VOICE &&
           type != CMD_CONTROLLER;
}

char* CopyText(const char* text)
{
    const size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

// Advance of a ring index by its one writer (the ring's lock is held).
void Advance(std::atomic<int32_t>& index)
{
    const int32_t next = index.load(std::memory_order_relaxed) + 1;
    index.store(next >= kCommandRingSize ? 0 : next, std::memory_order_relaxed);
}
} // namespace

std::atomic<int32_t> nextCommandId{kFirstCommandId};

int32_t TakeCommandId()
{
    int32_t id = nextCommandId.load(std::memory_order_relaxed);
    // Wrapping to the first id rather than overflowing keeps 0 (the answer
    // of a push that queued nothing) and negative ids out of reach.
    while (!nextCommandId.compare_exchange_weak(id, id == INT32_MAX ? kFirstCommandId : id + 1,
                                                std::memory_order_relaxed))
    {
    }
    return id;
}

ENGINE_COMMAND::ENGINE_COMMAND()
    : name{}, text(nullptr), voiceId(0), valid(0), type(0), id(0), note(0), velocity(0.0f),
      controller(0), value(0), sampleTime(0)
{
}

ENGINE_COMMAND::~ENGINE_COMMAND()
{
    delete[] text;
}

int32_t ENGINE_COMMAND::Claim(int32_t commandType, int64_t time)
{
    type = commandType;
    id = TakeCommandId();
    valid = 1;
    sampleTime = time;
    return id;
}

int32_t ENGINE_COMMAND::SetNamed(int32_t commandType, const char* commandName, int32_t commandNote,
                                 int32_t velocity127, int64_t time)
{
    std::strncpy(name, commandName, kCommandNameLength);
    name[kCommandNameLength] = '\0';
    note = commandNote;
    velocity = static_cast<float>(velocity127) / 127.0f;
    return Claim(commandType, time);
}

int32_t ENGINE_COMMAND::SetVoice(int32_t commandType, int32_t commandVoiceId, int64_t time)
{
    voiceId = commandVoiceId;
    return Claim(commandType, time);
}

int32_t ENGINE_COMMAND::SetController(int32_t commandController, int32_t commandValue, int64_t time)
{
    controller = commandController;
    value = commandValue;
    return Claim(CMD_CONTROLLER, time);
}

int32_t ENGINE_COMMAND::SetCompile(char* ownedText, int64_t time)
{
    delete[] text;
    text = ownedText;
    return Claim(CMD_COMPILE, time);
}

void ENGINE_COMMAND::MoveTo(ENGINE_COMMAND& out)
{
    delete[] out.text;
    out.valid = valid;
    out.type = type;
    out.voiceId = voiceId;
    out.id = id;
    out.sampleTime = sampleTime;
    std::memcpy(out.name, name, sizeof name);
    out.note = note;
    out.velocity = velocity;
    out.controller = controller;
    out.value = value;
    // An empty script reaches the compiler as no text at all.
    if (text != nullptr && text[0] != '\0')
    {
        out.text = text;
        text = nullptr;
    }
    else
    {
        out.text = nullptr;
    }
    Clear();
}

void ENGINE_COMMAND::Clear()
{
    delete[] text;
    text = nullptr;
    valid = 0;
    id = 0;
}

int32_t CEngine::PushCommand(int type, const char* text, int voiceId, int noteOrController,
                             int velocityOrValue)
{
    if (text == nullptr)
        text = "";
    // A longer name would be cut, and a cut name could start another box.
    if (CarriesName(type) && std::strlen(text) > static_cast<size_t>(kCommandNameLength))
        return 0;
    // The copy is made before taking the lock, which the other producer may wait on.
    char* compileText = type == CMD_COMPILE ? CopyText(text) : nullptr;

    int32_t id = 0;
    {
        std::lock_guard<CSpinLock> guard(commandLock);
        if (commandCount.load(std::memory_order_relaxed) < kCommandRingSize)
        {
            ENGINE_COMMAND& slot = commands[commandWrite.load(std::memory_order_relaxed)];
            const int64_t time = sampleCounter.load(std::memory_order_relaxed);
            if (type == CMD_COMPILE)
            {
                id = slot.SetCompile(compileText, time);
                compileText = nullptr;
            }
            else if (type == CMD_RELEASE_VOICE || type == CMD_KILL_VOICE)
                id = slot.SetVoice(type, voiceId, time);
            else if (type == CMD_CONTROLLER)
                id = slot.SetController(noteOrController, velocityOrValue, time);
            else
                id = slot.SetNamed(type, text, noteOrController, velocityOrValue, time);
            Advance(commandWrite);
            // Publishes the entry to the consumer.
            commandCount.fetch_add(1, std::memory_order_release);
        }
    }
    delete[] compileText;
    return id;
}

bool CEngine::PopCommand(ENGINE_COMMAND& out)
{
    std::lock_guard<CSpinLock> guard(commandLock);
    if (commandCount.load(std::memory_order_acquire) <= 0)
        return false;
    commands[commandRead.load(std::memory_order_relaxed)].MoveTo(out);
    Advance(commandRead);
    commandCount.fetch_sub(1, std::memory_order_release);
    return true;
}

void CEngine::ClearCommandRing()
{
    // Texts are freed outside the lock, which the other producer may wait on.
    char* texts[kCommandRingSize];
    {
        std::lock_guard<CSpinLock> guard(commandLock);
        for (int i = 0; i < kCommandRingSize; ++i)
        {
            texts[i] = commands[i].text;
            commands[i].text = nullptr;
            commands[i].Clear();
        }
        commandRead.store(0, std::memory_order_relaxed);
        commandWrite.store(0, std::memory_order_relaxed);
        commandCount.store(0, std::memory_order_release);
    }
    for (char* text : texts)
        delete[] text;
}
