// What the editor's 100 ms timer does with each tick: the delayed recompile,
// the first focus, and the marks and hand-overs the audio side leaves.

#include "BoxesComponent.h"
#include "EditorTestSupport.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST_F(EditorWindowTest, CountdownOfThreeRecompilesTheDocumentOnTheThirdTick)
{
    editor->LoadDocumentText("doc");
    editor->recompileCountdown = 3;

    Tick(2);
    RunBlock(0);
    EXPECT_THAT(TakeCommands(), IsEmpty());

    Tick();
    RunBlock(0);
    EXPECT_THAT(TakeCommands(), ElementsAre("compile doc"));

    // Idle from then on: it never goes below 0 and never compiles again.
    Tick(3);
    RunBlock(0);
    EXPECT_THAT(TakeCommands(), IsEmpty());
    EXPECT_EQ(editor->recompileCountdown, 0);
}

TEST_F(EditorWindowTest, LoadedScriptIsCompiledAgainOnlyAfterItsResetReachedTheEngine)
{
    // A load as the document commands make it, while the host sends no blocks.
    processor.ResetEngine();
    processor.SetScript("doc");
    editor->LoadDocumentText("doc");
    editor->recompileCountdown = 3;
    Tick(5);
    EXPECT_EQ(editor->recompileCountdown, 1);

    // The block compiles, then resets, which wipes that compile ...
    RunBlock(0);
    EXPECT_THAT(TakeCommands(), ElementsAre("compile doc", "reset"));
    // ... so the countdown's compile must come after it.
    Tick();
    RunBlock(0);
    EXPECT_THAT(TakeCommands(), ElementsAre("compile doc"));
}

TEST_F(EditorWindowTest, FirstTickFocusesTheCodeEditorAndLaterTicksLeaveTheFocus)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "needs a display";
    editor->addToDesktop(0);
    editor->setVisible(true);
    editor->toFront(true);

    editor->console.grabKeyboardFocus();
    ASSERT_TRUE(editor->console.hasKeyboardFocus(false));
    Tick();
    EXPECT_TRUE(editor->codeEditor.hasKeyboardFocus(false));

    editor->console.grabKeyboardFocus();
    Tick(2);
    EXPECT_TRUE(editor->console.hasKeyboardFocus(false));
    editor->removeFromDesktop();
}

TEST_F(EditorWindowTest, TickTakesTheRepaintMarks)
{
    // A binding marks the whole editor, a lit key the keyboard.
    processor.engine->PushMessage(MSG_NOTE_BINDING, "tone", 60);
    RunBlock(1, NoteOnAt(62, 100, 0));
    Tick();
    EXPECT_EQ(processor.TakeRepaint(), QuillmoorAudioProcessor::REPAINT_NONE);

    RunBlock(1, NoteOnAt(62, 0, 0));
    Tick();
    EXPECT_EQ(processor.TakeRepaint(), QuillmoorAudioProcessor::REPAINT_NONE);
}

TEST_F(EditorWindowTest, CompileFillsTheBoxesPanelAndResetEmptiesIt)
{
    processor.SetScript("beep:%a = { dur(10) { sqr(%a) } }\n");
    RunBlock(1);
    Tick();
    ASSERT_EQ(editor->boxesPanel->parameterEditors.count("beep"), 1u);
    EXPECT_EQ(editor->boxesViewport.getWidth(), 200 + 8);

    processor.ResetEngine();
    Tick();
    EXPECT_TRUE(editor->boxesPanel->parameterEditors.empty());
    EXPECT_EQ(editor->boxesViewport.getWidth(), 8);
}

TEST_F(EditorWindowTest, HostRestoreReloadsTheTextSoARecompileSendsTheRestoredScript)
{
    editor->LoadDocumentText("old");
    processor.setStateInformation("new", 3);
    Tick();
    EXPECT_EQ(editor->documentLabel, "Script stored in your DAW session");
    EXPECT_EQ(DocumentText(), "new");
    editor->codeDocument.undo();
    EXPECT_EQ(DocumentText(), "new");

    RunBlock(0);
    TakeCommands();
    editor->Recompile();
    RunBlock(0);
    EXPECT_THAT(TakeCommands(), ElementsAre("compile new"));
}

TEST_F(EditorWindowTest, EntryModeTypesTheBlocksLastNoteNameAtTheCaret)
{
    editor->LoadDocumentText("ab");
    editor->codeEditor.moveCaretTo(juce::CodeDocument::Position(editor->codeDocument, 1), false);
    processor.ToggleNoteNameEntry();
    juce::MidiBuffer midi = NoteOnAt(64, 100, 0);
    Add(midi, juce::MidiMessage::noteOn(1, 67, static_cast<juce::uint8>(90)), 1);
    RunBlock(4, midi);

    Tick();
    EXPECT_EQ(DocumentText(), "aG4 b");
    Tick();
    EXPECT_EQ(DocumentText(), "aG4 b");
}
