// The editor's document and console: the script its first paint loads, text
// typed at the caret, the compile log, and editors that come and go while
// the processor lives.

#include "BoxesComponent.h"
#include "EditorTestSupport.h"

namespace
{
// One script the processor holds before the editor's first paint, and whether loading it leaves
// the document unsaved.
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

// The document stays empty until the first snapshot paints the editor; that paint copies the
// processor's script with no undo step, and later paints never copy it again.
TEST_P(EditorFirstPaintTest, LoadsTheProcessorsScriptOnceAndUndoKeepsIt)
{
    const FIRST_PAINT_CASE& paint = GetParam();
    processor.SetScript(paint.script);
    EXPECT_EQ(DocumentText(), "");

    Snapshot();
    EXPECT_EQ(DocumentText(), paint.script);
    EXPECT_EQ(editor->codeDocument.hasChangedSinceSavePoint(), paint.changed);
    EXPECT_FALSE(editor->codeDocument.getUndoManager().canUndo());

    // A script changed after the first paint must not reach the document.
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

// A load is no undoable edit: the first undo removes "d", and the second has nothing to undo.
TEST_F(EditorWindowTest, TypingAfterALoadUndoesBackToTheLoadedText)
{
    editor->LoadDocumentText("abc");
    editor->codeEditor.moveCaretToEnd(false);
    editor->InsertTextAtCaret("d");
    editor->codeDocument.undo();
    EXPECT_EQ(DocumentText(), "abc");
    editor->codeDocument.undo();
    EXPECT_EQ(DocumentText(), "abc");
}

// Selection 2..4 covers "xx"; note 61 is inserted as "C#4 ", giving "a C#4  b", and the caret ends
// after it at 2 + 4 = 6.
TEST_F(EditorWindowTest, InsertedNoteNameReplacesTheSelection)
{
    editor->LoadDocumentText("a xx b");
    editor->codeEditor.selectRegion(juce::CodeDocument::Position(editor->codeDocument, 2),
                                    juce::CodeDocument::Position(editor->codeDocument, 4));
    editor->InsertNoteName(61);
    EXPECT_EQ(DocumentText(), "a C#4  b");
    EXPECT_EQ(editor->codeEditor.getCaretPos().getPosition(), 6);
}

// The console is replaced with the processor's status text whatever the message id; with nothing
// compiled yet that text is empty.
TEST_F(EditorWindowTest, ConsoleShowsTheStatusTextWhateverTheMessageId)
{
    editor->console.setText("old");
    editor->handleCommandMessage(0);
    EXPECT_EQ(editor->console.getText(), "");

    processor.SetScript("tone = { @loop sqr(8) }\n");
    RunBlock(1);
    const juce::String log = juce::String::fromUTF8(processor.GetStatusText().c_str());
    ASSERT_TRUE(log.contains("Compilation successful")) << log;
    for (int id : {0, 1, 12345})
    {
        editor->console.clear();
        editor->handleCommandMessage(id);
        EXPECT_EQ(editor->console.getText(), log);
    }
}

// A reopened editor takes its document from the processor's script, starts with a "<new instance>"
// label and a countdown of 0, and no repaint is left pending from the keyboard note.
TEST_F(EditorWindowTest, ANewEditorStartsFromTheProcessorNotFromTheLastEditor)
{
    processor.SetScript("kept");
    Snapshot();
    editor->InsertTextAtCaret("typed ");
    editor->recompileCountdown = 2;
    editor->documentLabel = "x.bmb";
    RunBlock(0, NoteOnAt(62, 100, 0)); // marks the keyboard
    hosted.Close();

    CHostedEditor reopened(processor);
    auto& reopenedEditor = dynamic_cast<QuillmoorAudioProcessorEditor&>(*reopened.Get());
    EXPECT_EQ(reopenedEditor.documentLabel, "<new instance>");
    EXPECT_EQ(reopenedEditor.recompileCountdown, 0);
    EXPECT_EQ(processor.TakeRepaint(), QuillmoorAudioProcessor::REPAINT_NONE);
    reopenedEditor.createComponentSnapshot(reopenedEditor.getLocalBounds());
    EXPECT_EQ(reopenedEditor.codeDocument.getAllContent(), "kept");
}
