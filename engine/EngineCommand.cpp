/*
 * Gives each queued command an id from a process-wide counter and fills, moves and frees entries
 * of the command ring. A push takes an id, then one Set method fills the fields its type needs,
 * and Claim stamps the type, id, time and valid flag. The drain moves the entry out with MoveTo,
 * which hands over the text pointer and clears the slot. Each entry owns its text, so every path
 * that replaces or drops the text deletes it first.
 */
#include "EngineCommand.h"

#include <climits>
#include <cstring>

namespace
{
constexpr int32_t kFirstCommandId = 16384;
} // namespace

std::atomic<int32_t> nextCommandId{kFirstCommandId};

int32_t TakeCommandId()
{
    // On failure compare_exchange_weak reloads id, so the loop retries with the current value. At
    // INT32_MAX the caller gets INT32_MAX and the counter is set to 16384, which the next caller
    // gets.
    int32_t id = nextCommandId.load(std::memory_order_relaxed);
    // Wrapping to the first id rather than overflowing keeps 0 (the answer
    // of a push that queued nothing) and negative ids out of reach.
    while (!nextCommandId.compare_exchange_weak(id, id == INT32_MAX ? kFirstCommandId : id + 1,
                                                std::memory_order_relaxed))
    {
    }
    return id;
}

bool IsEarlierCommandId(int32_t earlier, int32_t later)
{
    constexpr int64_t kIdRange = int64_t{INT32_MAX} - kFirstCommandId + 1;
    int64_t distance = int64_t{later} - earlier;
    // kIdRange is 2147467264, the number of ids in the cycle. With earlier = INT32_MAX and later =
    // 16384, distance is -2147467263, and adding the range gives 1, so earlier counts as first.
    if (distance < 0)
        distance += kIdRange;
    // Equal ids give 0, so an id is never earlier than itself. A distance of half the range or
    // more means the other order.
    return distance > 0 && distance < kIdRange / 2;
}

bool ENGINE_COMMAND::CarriesName(int32_t commandType)
{
    return commandType != CMD_COMPILE && commandType != CMD_RELEASE_VOICE &&
           commandType != CMD_KILL_VOICE && commandType != CMD_CONTROLLER;
}

ENGINE_COMMAND::ENGINE_COMMAND()
    : name{}, text(nullptr), voiceId(0), valid(0), type(0), id(0), note(0), velocity(0.0f),
      controller(0), value(0), sampleTime(0), queuedAt(0)
{
}

ENGINE_COMMAND::~ENGINE_COMMAND()
{
    delete[] text;
}

int32_t ENGINE_COMMAND::Claim(int32_t commandType, int32_t commandId, int64_t time)
{
    type = commandType;
    id = commandId;
    valid = 1;
    sampleTime = time;
    return id;
}

int32_t ENGINE_COMMAND::SetNamed(int32_t commandType, const char* commandName, int32_t commandNote,
                                 int32_t velocity127, int32_t commandId, int64_t time)
{
    std::strncpy(name, commandName, kCommandNameLength);
    // strncpy leaves no NUL when the name fills all 31 characters, so the last byte is set by
    // hand.
    name[kCommandNameLength] = '\0';
    note = commandNote;
    // Velocity 127 gives 1.0, and 64 gives about 0.504.
    velocity = static_cast<float>(velocity127) / 127.0f;
    return Claim(commandType, commandId, time);
}

int32_t ENGINE_COMMAND::SetVoice(int32_t commandType, int32_t commandVoiceId, int32_t commandId,
                                 int64_t time)
{
    voiceId = commandVoiceId;
    return Claim(commandType, commandId, time);
}

int32_t ENGINE_COMMAND::SetController(int32_t commandController, int32_t commandValue,
                                      int32_t commandId, int64_t time)
{
    controller = commandController;
    value = commandValue;
    return Claim(CMD_CONTROLLER, commandId, time);
}

int32_t ENGINE_COMMAND::SetCompile(char* ownedText, int32_t commandId, int64_t time)
{
    // A reused entry may still hold a text from an earlier fill.
    delete[] text;
    text = ownedText;
    return Claim(CMD_COMPILE, commandId, time);
}

void ENGINE_COMMAND::MoveTo(ENGINE_COMMAND& out)
{
    // out's earlier text would otherwise leak when its pointer is overwritten.
    delete[] out.text;
    out.valid = valid;
    out.type = type;
    out.voiceId = voiceId;
    out.id = id;
    out.sampleTime = sampleTime;
    out.queuedAt = queuedAt;
    std::memcpy(out.name, name, sizeof name);
    out.note = note;
    out.velocity = velocity;
    out.controller = controller;
    out.value = value;
    // An empty script reaches the compiler as no text at all.
    if (text != nullptr && text[0] != '\0')
    {
        out.text = text;
        // Nulling the pointer keeps Clear from freeing the text that out now owns.
        text = nullptr;
    }
    else
    {
        out.text = nullptr;
    }
    // An empty text that was not handed over is freed here.
    Clear();
}

void ENGINE_COMMAND::Clear()
{
    delete[] text;
    text = nullptr;
    valid = 0;
    id = 0;
}
