/*
 * Tests BuildBoxList, which writes the engine's live named boxes into boxList as a JSON array, one
 * object per line. The fixture's Add creates a box with optional parameter letters and a shown
 * flag, and Build rebuilds the list and returns it. The cases cover name order, the shown filter,
 * nested and replacement boxes, escaping, the size limit, and the MSG_BOX_LIST message that a
 * compile posts after its reply.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/Box.h"
#include "Engine.h"

namespace
{
class BoxListTest : public ::testing::Test
{
protected:
    CBox* Add(const std::string& name, const std::string& parameters = "", bool shown = false)
    {
        CBox* box = engine.CreateBox(name, false, shown, nullptr);
        // Each letter becomes one parameter, in the order given.
        for (const char letter : parameters)
            box->AddParameter(letter);
        return box;
    }

    const std::string& Build()
    {
        engine.BuildBoxList();
        return engine.boxList;
    }

    CEngine engine{48000};
};
} // namespace

TEST_F(BoxListTest, NoBoxesGiveAnEmptyArray)
{
    // Even an empty list keeps each bracket on its own line and ends with a newline.
    EXPECT_EQ(Build(), "[\n]\n");
}

TEST_F(BoxListTest, BoxesInNameOrderWithTheirParameters)
{
    Add("b", "xy");
    Add("a");
    Add("B");
    // Names compare by byte, so B sorts before a and b.
    EXPECT_EQ(Build(), "[\n"
                       "  { \"Name\": \"B\" },\n"
                       "  { \"Name\": \"a\" },\n"
                       "  { \"Name\": \"b\" , \"Parameters\": [ \"x\", \"y\" ] }\n"
                       "]\n");
}

TEST_F(BoxListTest, OnceAnyBoxIsMarkedOnlyMarkedBoxesAreListed)
{
    Add("a");
    Add("c", "q", true);
    Add("b");
    Add("d", "", true);
    // c and d are shown, so a and b drop out even though they were added first.
    EXPECT_EQ(Build(), "[\n"
                       "  { \"Name\": \"c\" , \"Parameters\": [ \"q\" ] },\n"
                       "  { \"Name\": \"d\" }\n"
                       "]\n");
}

TEST_F(BoxListTest, NestedAndPendingBoxesAreNotListed)
{
    Add("a");
    // Nested boxes belong to their sequence; this one has none.
    const std::unique_ptr<CBox> nested(engine.CreateBox("", false, false, nullptr));
    // Creating a again with the first flag set gives the definition the list shows, with its z
    // parameter, in place of the first a.
    CBox* replacement = engine.CreateBox("a", true, false, nullptr);
    replacement->AddParameter('z');
    // The idle box was replaced at once: the list shows the new definition.
    EXPECT_EQ(Build(), "[\n  { \"Name\": \"a\" , \"Parameters\": [ \"z\" ] }\n]\n");
}

// Whatever bytes a name or a parameter letter holds, the list stays JSON.
TEST_F(BoxListTest, QuoteBackslashAndControlBytesAreEscaped)
{
    Add(std::string("q\"b\\c\x01\x1f\t"), std::string(1, '\0') + "\n");
    EXPECT_EQ(Build(), "[\n"
                       "  { \"Name\": \"q\\\"b\\\\c\\u0001\\u001f\\u0009\" , "
                       "\"Parameters\": [ \"\\u0000\", \"\\u000a\" ] }\n"
                       "]\n");
}

TEST_F(BoxListTest, TextOf32767BytesOrMoreIsPublishedEmpty)
{
    // One box gives 21 bytes besides its name.
    Add(std::string(32745, 'n'));
    // 32745 plus 21 gives 32766, just under the limit, so the text is kept.
    EXPECT_EQ(Build().size(), 32766u);

    CEngine other(48000);
    // One byte more makes 32767, so boxList is left empty.
    other.CreateBox(std::string(32746, 'n'), false, false, nullptr);
    other.BuildBoxList();
    EXPECT_EQ(other.boxList, "");
}

TEST_F(BoxListTest, CompilePostsTheListAfterItsReply)
{
    const int32_t id =
        engine.PushCommand(CMD_COMPILE, "b:%x = {}\na = {}\nmidikey(60, 61, a)", 0, 0, 0);
    engine.ProcessCommands();

    ENGINE_MESSAGE message;
    // The order is the two binding messages, then the compile's reply with its id, then the box
    // list, which carries reply id 0.
    ASSERT_TRUE(engine.PopMessage(message));
    EXPECT_EQ(message.kind, MSG_NOTE_BINDING);
    EXPECT_EQ(message.value, 60);
    ASSERT_TRUE(engine.PopMessage(message));
    EXPECT_EQ(message.value, 61);
    ASSERT_TRUE(engine.PopMessage(message));
    EXPECT_EQ(message.kind, MSG_REPLY);
    EXPECT_EQ(message.replyId, id);
    ASSERT_TRUE(engine.PopMessage(message));
    EXPECT_EQ(message.kind, MSG_BOX_LIST);
    EXPECT_EQ(message.replyId, 0);
    EXPECT_STREQ(message.text, "[\n"
                               "  { \"Name\": \"a\" },\n"
                               "  { \"Name\": \"b\" , \"Parameters\": [ \"x\" ] }\n"
                               "]\n");
    EXPECT_FALSE(engine.PopMessage(message));
}

// A compile making more bindings than the ring holds loses binding messages,
// never its log or its box list.
TEST_F(BoxListTest, ManyBindingsKeepTheReplyAndTheList)
{
    // Three midikey calls over all 128 notes ask for 384 binding messages.
    engine.PushCommand(
        CMD_COMPILE, "a = {}\nmidikey(0, 127, a)\nmidikey(0, 127, a)\nmidikey(0, 127, a)", 0, 0, 0);
    engine.ProcessCommands();

    int bindings = 0;
    int replies = 0;
    int lists = 0;
    ENGINE_MESSAGE message;
    while (engine.PopMessage(message))
    {
        bindings += message.kind == MSG_NOTE_BINDING;
        replies += message.kind == MSG_REPLY;
        lists += message.kind == MSG_BOX_LIST;
    }
    // Exactly kNoteBindingMessageLimit binding messages get through, while the reply and the list
    // each arrive once.
    EXPECT_EQ(bindings, kNoteBindingMessageLimit);
    EXPECT_EQ(replies, 1);
    EXPECT_EQ(lists, 1);
    EXPECT_EQ(engine.GetBoxForNote(127), "a") << "the bindings are made all the same";
}
