#pragma once

#include <atomic>
#include <cstdint>

enum ENGINE_COMMAND_TYPE : int32_t
{
    CMD_START_VOICE = 1,
    CMD_RELEASE_VOICE = 2,
    CMD_KILL_VOICE = 3,
    CMD_RELEASE_ALL = 4,
    CMD_KILL_ALL = 5,
    CMD_CONTROLLER = 6,
    CMD_SPAWN_VOICE = 7,
    CMD_COMPILE = 8,
    CMD_PRINT_INSTANCES = 9,
    CMD_RESET = 10,
    CMD_PUSH_PARAMETER = 11,
};

// Longest name a command carries (box name with its arguments, or the number
// text of a parameter); the field holds it and its NUL.
constexpr int kCommandNameLength = 31;

// Ids of queued commands, shared by every engine of the process: first 16384,
// never reset, never 0. Past the int32 range it wraps back to 16384; an engine
// takes its ids through CHeldIds, which skips those it still holds.
extern std::atomic<int32_t> nextCommandId;
int32_t TakeCommandId();
// Whether the command of id `earlier` was queued before that of id `later`,
// across the wrap: two queued commands are never half the id range apart.
bool IsEarlierCommandId(int32_t earlier, int32_t later);

// One entry of the command ring. Owns its text.
struct ENGINE_COMMAND
{
    ENGINE_COMMAND();
    ~ENGINE_COMMAND();
    ENGINE_COMMAND(const ENGINE_COMMAND&) = delete;
    ENGINE_COMMAND& operator=(const ENGINE_COMMAND&) = delete;

    // The general fill rule: the command carries its text in `name`.
    static bool CarriesName(int32_t commandType);

    // The fill rules of a push; each stores the id the engine took for it
    // (CHeldIds::Take) and answers it. SetNamed expects a name of at most
    // kCommandNameLength characters. SetCompile takes over a heap text made
    // with new[].
    int32_t SetNamed(int32_t commandType, const char* commandName, int32_t commandNote,
                     int32_t velocity127, int32_t commandId, int64_t time);
    int32_t SetVoice(int32_t commandType, int32_t commandVoiceId, int32_t commandId, int64_t time);
    int32_t SetController(int32_t commandController, int32_t commandValue, int32_t commandId,
                          int64_t time);
    int32_t SetCompile(char* ownedText, int32_t commandId, int64_t time);

    // Moves this entry into out (the text pointer included, an empty text
    // becoming null) and frees the entry.
    void MoveTo(ENGINE_COMMAND& out);
    // Releases the text and marks the entry free.
    void Clear();

    char name[kCommandNameLength + 1];
    char* text;
    int32_t voiceId;
    uint8_t valid;
    int32_t type;
    int32_t id;
    int32_t note;
    float velocity;
    int32_t controller;
    int32_t value;
    int64_t sampleTime;
    // The engine's drain count when a host command was queued: how long it
    // has waited (CEngine::drains).
    int64_t queuedAt;

private:
    int32_t Claim(int32_t commandType, int32_t commandId, int64_t time);
};
