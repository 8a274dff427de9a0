#include "EngineMessage.h"

#include <cstring>

#include "Engine.h"

namespace
{
char* CopyText(const char* text)
{
    if (text == nullptr)
        text = "";
    const size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}
} // namespace

ENGINE_MESSAGE::~ENGINE_MESSAGE()
{
    delete[] text;
}

void ENGINE_MESSAGE::Set(int32_t messageKind, const char* messageText, int32_t messageValue)
{
    kind = messageKind;
    value = messageValue;
    replyId = 0;
    text = CopyText(messageText);
}

void ENGINE_MESSAGE::SetReply(int32_t answeredId, const char* messageText)
{
    kind = MSG_REPLY;
    value = 0;
    replyId = answeredId;
    text = CopyText(messageText);
}

void ENGINE_MESSAGE::MoveTo(ENGINE_MESSAGE& out)
{
    delete[] out.text;
    out.kind = kind;
    out.text = text;
    out.value = value;
    out.replyId = replyId;
    text = nullptr;
    Clear();
}

void ENGINE_MESSAGE::Clear()
{
    delete[] text;
    text = nullptr;
    kind = 0;
    value = 0;
    replyId = 0;
}

void CEngine::ClearMessageRing()
{
    for (ENGINE_MESSAGE& message : messages)
        message.Clear();
    messageRead.store(0, std::memory_order_relaxed);
    messageWrite.store(0, std::memory_order_relaxed);
    messageCount.store(0, std::memory_order_relaxed);
}

ENGINE_MESSAGE* CEngine::ClaimMessageSlot(int limit)
{
    if (messageCount.load(std::memory_order_relaxed) >= limit)
        return nullptr;
    return &messages[messageWrite.load(std::memory_order_relaxed)];
}

void CEngine::PublishMessage()
{
    const int32_t next = messageWrite.load(std::memory_order_relaxed) + 1;
    messageWrite.store(next >= kMessageRingSize ? 0 : next, std::memory_order_relaxed);
    messageCount.fetch_add(1, std::memory_order_relaxed);
}

void CEngine::PushMessage(int kind, const char* text, int value)
{
    // Note bindings leave the last slots to the compile's reply and box list.
    const int limit = kind == MSG_NOTE_BINDING ? kNoteBindingMessageLimit : kMessageRingSize;
    if (ENGINE_MESSAGE* slot = ClaimMessageSlot(limit))
    {
        slot->Set(kind, text, value);
        PublishMessage();
    }
}

void CEngine::PushReply(int replyId, const char* text)
{
    if (ENGINE_MESSAGE* slot = ClaimMessageSlot(kMessageRingSize))
    {
        slot->SetReply(replyId, text);
        PublishMessage();
    }
}

bool CEngine::PopMessage(ENGINE_MESSAGE& out)
{
    if (messageCount.load(std::memory_order_relaxed) <= 0)
        return false;
    messages[messageRead.load(std::memory_order_relaxed)].MoveTo(out);
    const int32_t next = messageRead.load(std::memory_order_relaxed) + 1;
    messageRead.store(next >= kMessageRingSize ? 0 : next, std::memory_order_relaxed);
    messageCount.fetch_sub(1, std::memory_order_relaxed);
    return true;
}
