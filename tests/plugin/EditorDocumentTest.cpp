// The editor's document and console: the script its first paint loads, text
// typed at the caret, the compile log, and editors that come and go while
// the processor lives.

#include "EditorWindowFixture.h"

namespace
{
struct FIRST_PAINT_CASE
{
    const char* name;
    const char* script;
    bool changed; // counts as unsaved
};
} // namespace

class EditorFirstPaintTest : public EditorWindowTest,
                             public ::testing::WithParamInterface<FIRST_PAINT_CASE>
{
};

TEST_P(EditorFirstPaintTest, LoadsTheProcessorsScriptOnceAndUndoKeepsIt)
{
    const FIRST_PAINT_CASE& paint = GetParam();
    processor.SetScript(paint.script);
    EXPECT_EQ(DocumentText(), "");

    Snapshot();
    EXPECT_EQ(DocumentText(), paint.script);
    EXPECT_EQ(Editor().codeDocument.hasChangedSinceSavePoint(), paint.changed);
    EXPECT_FALSE(Editor().codeDocument.getUndoManager().canUndo());

    processor.SetScript("later");
    Snapshot();
    EXPECT_EQ(DocumentText(), paint.script);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditorFirstPaintTest,
    ::testing::Values(FIRST_PAINT_CASE{"EmptyScriptLeavesTheDocumentUnchanged", "", false},
                      FIRST_PAINT_CASE{"ScriptCountsAsAnUnsavedChange",
                                       "tone = { @loop sqr(8) }\r\nmidikey(60, tone)", true}),
    CaseName());

TEST_F(EditorWindowTest, TypingAfterALoadUndoesBackToTheLoadedText)
{
    Editor().LoadDocumentText("abc");
    Editor().codeEditor.moveCaretToEnd(false);
    Editor().InsertTextAtCaret("d");
    Editor().codeDocument.undo();
    EXPECT_EQ(DocumentText(), "abc");
    Editor().codeDocument.undo();
    EXPECT_EQ(DocumentText(), "abc");
}

TEST_F(EditorWindowTest, InsertedNoteNameReplacesTheSelection)
{
    Editor().LoadDocumentText("a xx b");
    Editor().codeEditor.selectRegion(juce::CodeDocument::Position(Editor().codeDocument, 2),
                                     juce::CodeDocument::Position(Editor().codeDocument, 4));
    Editor().InsertNoteName(61);
    EXPECT_EQ(DocumentText(), "a C#4  b");
    EXPECT_EQ(Editor().codeEditor.getCaretPos().getPosition(), 6);
}

TEST_F(EditorWindowTest, ConsoleShowsTheStatusTextWhateverTheMessageId)
{
    Editor().console.setText("old");
    Editor().handleCommandMessage(0);
    EXPECT_EQ(Editor().console.getText(), "");

    processor.SetScript("tone = { @loop sqr(8) }\n");
    RunBlock(1);
    const juce::String log = juce::String::fromUTF8(processor.GetStatusText().c_str());
    ASSERT_TRUE(log.contains("Compilation successful")) << log;
    for (int id : {0, 1, 12345})
    {
        Editor().console.clear();
        Editor().handleCommandMessage(id);
        EXPECT_EQ(Editor().console.getText(), log);
    }
}

TEST_F(EditorWindowTest, ANewEditorStartsFromTheProcessorNotFromTheLastEditor)
{
    processor.SetScript("kept");
    Snapshot();
    Editor().InsertTextAtCaret("typed ");
    Editor().recompileCountdown = 2;
    Editor().documentLabel = "x.bmb";
    processor.keyboardChanged = true;
    hosted.Close();

    CHostedEditor reopened(processor);
    auto& editor = dynamic_cast<QuillmoorAudioProcessorEditor&>(*reopened.Get());
    EXPECT_EQ(editor.documentLabel, "<new instance>");
    EXPECT_EQ(editor.recompileCountdown, 0);
    EXPECT_FALSE(processor.keyboardChanged.load());
    editor.createComponentSnapshot(editor.getLocalBounds());
    EXPECT_EQ(editor.codeDocument.getAllContent(), "kept");
}
