#pragma once

#include <cstdint>

enum ENGINE_MESSAGE_KIND : int32_t
{
    MSG_NOTE_BINDING = 1,
    MSG_BOX_LIST = 4,
    MSG_REPLY = 5,
};

// One entry of the message ring. Owns its text, which is never null in a
// filled entry.
struct ENGINE_MESSAGE
{
    ENGINE_MESSAGE() = default;
    ~ENGINE_MESSAGE();
    ENGINE_MESSAGE(const ENGINE_MESSAGE&) = delete;
    ENGINE_MESSAGE& operator=(const ENGINE_MESSAGE&) = delete;

    // Fill a free entry (a text held before is not released). A null text
    // is stored as "".
    void Set(int32_t messageKind, const char* messageText, int32_t messageValue);
    void SetReply(int32_t answeredId, const char* messageText);

    // Moves this entry into out, releasing out's earlier text, and frees it.
    void MoveTo(ENGINE_MESSAGE& out);
    // Releases the text and clears the entry.
    void Clear();

    int32_t kind = 0;
    char* text = nullptr;
    int32_t value = 0;
    int32_t replyId = 0;
};
