/*
 * Fills, hands over and frees entries of the message ring. Set and SetReply copy their text
 * through CopyText, and MoveTo passes the pointer to out and nulls its own before Clear, so each
 * text is freed once.
 */
#include "EngineMessage.h"

#include "Text.h"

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
