/*
 * Tests the engine's message ring. Pushes beyond its capacity are dropped, and pops come out in
 * push order. A slot freed by a pop is reused from slot zero. Null text arrives as empty text.
 * Note bindings stop short of a full ring so a reply and a box list still fit.
 */
#include <gtest/gtest.h>

#include <string>

#include "Engine.h"

TEST(MessageRing, FullRingDropsThenWrapsToSlotZero)
{
    CEngine engine(48000);
    // Pushes one more reply than the ring holds; the last one finds it full and is dropped, so the
    // count stays at kMessageRingSize.
    for (int i = 1; i <= kMessageRingSize + 1; ++i)
        engine.PushReply(i, std::to_string(i).c_str());
    EXPECT_EQ(engine.messages.Count(), kMessageRingSize);

    ENGINE_MESSAGE out;
    ASSERT_TRUE(engine.PopMessage(out));
    EXPECT_EQ(out.kind, MSG_REPLY);
    EXPECT_EQ(out.replyId, 1);
    EXPECT_STREQ(out.text, "1");

    // The single pop freed slot zero, so this push lands at At(0): the write position wraps to the
    // start.
    engine.PushMessage(MSG_BOX_LIST, "wrapped", 0);
    EXPECT_EQ(engine.messages.At(0).kind, MSG_BOX_LIST);
    EXPECT_STREQ(engine.messages.At(0).text, "wrapped");

    // Replies 2 through kMessageRingSize still come out before "wrapped", so pops follow push
    // order, not slot index.
    for (int i = 2; i <= kMessageRingSize; ++i)
    {
        ASSERT_TRUE(engine.PopMessage(out));
        EXPECT_EQ(out.replyId, i);
    }
    ASSERT_TRUE(engine.PopMessage(out));
    EXPECT_STREQ(out.text, "wrapped");
    // A message pushed with PushMessage carries replyId 0.
    EXPECT_EQ(out.replyId, 0);
    EXPECT_FALSE(engine.PopMessage(out));
    EXPECT_STREQ(out.text, "wrapped") << "a failed pop leaves out alone";
}

TEST(MessageRing, NullTextArrivesAsEmptyText)
{
    CEngine engine(48000);
    // Both push paths turn a null text into an empty string, so readers never see a null pointer.
    engine.PushMessage(MSG_NOTE_BINDING, nullptr, 60);
    engine.PushReply(7, nullptr);
    ENGINE_MESSAGE out;
    ASSERT_TRUE(engine.PopMessage(out));
    ASSERT_NE(out.text, nullptr);
    EXPECT_STREQ(out.text, "");
    EXPECT_EQ(out.value, 60);
    ASSERT_TRUE(engine.PopMessage(out));
    ASSERT_NE(out.text, nullptr);
    EXPECT_EQ(out.replyId, 7);
}

// Note bindings stop two short of a full ring, so the compile that made them
// can still post its log and its box list.
TEST(MessageRing, NoteBindingsLeaveRoomForReplyAndBoxList)
{
    CEngine engine(48000);
    // 300 pushes is more than the limit, so the count stops at kNoteBindingMessageLimit; note %
    // 128 keeps values in 0..127.
    for (int note = 0; note < 300; ++note)
        engine.PushMessage(MSG_NOTE_BINDING, "box", note % 128);
    EXPECT_EQ(engine.messages.Count(), kNoteBindingMessageLimit);

    engine.PushReply(1, "log");
    engine.PushMessage(MSG_BOX_LIST, "[\n]\n", 0);
    EXPECT_EQ(engine.messages.Count(), kMessageRingSize);
    // The reply and the box list took the last two free slots, so this reply is dropped.
    engine.PushReply(2, "dropped");
    EXPECT_EQ(engine.messages.Count(), kMessageRingSize);

    ENGINE_MESSAGE out;
    for (int i = 0; i < kNoteBindingMessageLimit; ++i)
    {
        ASSERT_TRUE(engine.PopMessage(out));
        ASSERT_EQ(out.kind, MSG_NOTE_BINDING);
    }
    ASSERT_TRUE(engine.PopMessage(out));
    EXPECT_EQ(out.replyId, 1);
    ASSERT_TRUE(engine.PopMessage(out));
    EXPECT_EQ(out.kind, MSG_BOX_LIST);
    EXPECT_FALSE(engine.PopMessage(out));
}
