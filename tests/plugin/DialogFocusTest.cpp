// Keyboard focus after the editor's dialogs: whichever way one closes, typing
// goes on in the code editor. These tests need the display's focus to
// themselves, so they run on a display of their own (see CMakeLists.txt).

#include "DialogTestSupport.h"
#include "EditorCommands.h"
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using OPEN_DIALOG = void (*)(QuillmoorAudioProcessorEditor& editor, const juce::File& folder);

// The window of the standalone program, made before its editor as the
// program makes it: the editor then sets the window up.
class CStandaloneWindow
{
protected:
    juce::DocumentWindow window{"Brambold", juce::Colours::black, juce::DocumentWindow::allButtons,
                                false};
};

// The editor in that window on the screen, with the focus in its code editor
// as while typing. Dialogs take the focus from the window, and the window
// gets it back from the display only after they close.
class DialogFocusTest : private CStandaloneWindow, public EditorTest
{
protected:
    DialogFocusTest() : EditorTest(juce::AudioProcessor::wrapperType_Standalone)
    {
        EXPECT_TRUE(folder.createDirectory());
    }
    ~DialogFocusTest() override
    {
        CloseAllDialogs();
        window.clearContentComponent();
        folder.deleteRecursively();
    }

    void SetUp() override
    {
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            GTEST_SKIP() << "needs a display";
        window.setContentNonOwned(editor, true);
        window.addToDesktop();
        window.setVisible(true);
        window.toFront(true);
        editor->codeEditor.grabKeyboardFocus();
        PumpMessages();
        ASSERT_TRUE(editor->codeEditor.hasKeyboardFocus(false));
    }

    void ExpectFocusInTheCodeEditor() const
    {
        // The display's own focus events for the window come in meanwhile.
        PumpMessages();
        const juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
        EXPECT_EQ(focused, &editor->codeEditor)
            << "focused: " << (focused == nullptr ? "nothing" : focused->getName());
    }

    juce::File folder = juce::File::createTempFile("focus");
};

struct ALERT_CASE
{
    const char* name;
    OPEN_DIALOG open;
    const char* button;
};

class AlertFocusTest : public DialogFocusTest, public ::testing::WithParamInterface<ALERT_CASE>
{
};

void InvokeDirectly(QuillmoorAudioProcessorEditor& editor, juce::CommandID id)
{
    EXPECT_TRUE(editor.commandManager.invokeDirectly(id, false)) << std::hex << id;
}

void InvokeOnChangedDocument(QuillmoorAudioProcessorEditor& editor, juce::CommandID id)
{
    editor.InsertTextAtCaret("edit");
    InvokeDirectly(editor, id);
}
} // namespace

TEST_P(AlertFocusTest, CodeEditorHasTheFocusOnceTheAlertIsAnswered)
{
    GetParam().open(*editor, folder);
    ASSERT_TRUE(PumpMessagesUntil([] { return !OpenAlerts().empty(); }));
    // The alert takes the focus while it is open.
    EXPECT_FALSE(editor->codeEditor.hasKeyboardFocus(false));
    AnswerAlert(GetParam().button);
    ExpectFocusInTheCodeEditor();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AlertFocusTest,
    ::testing::Values(ALERT_CASE{"NewCancelled",
                                 [](QuillmoorAudioProcessorEditor& editor, const juce::File&)
                                 { InvokeOnChangedDocument(editor, ACTION_NEW); },
                                 "Cancel"},
                      ALERT_CASE{"NewAccepted",
                                 [](QuillmoorAudioProcessorEditor& editor, const juce::File&)
                                 { InvokeOnChangedDocument(editor, ACTION_NEW); },
                                 "OK"},
                      ALERT_CASE{"OpenCancelled",
                                 [](QuillmoorAudioProcessorEditor& editor, const juce::File&)
                                 { InvokeOnChangedDocument(editor, ACTION_OPEN); },
                                 "Cancel"},
                      ALERT_CASE{"LessonAccepted",
                                 [](QuillmoorAudioProcessorEditor& editor, const juce::File&)
                                 { InvokeOnChangedDocument(editor, ACTION_LESSON_BASE + 1); },
                                 "OK"},
                      ALERT_CASE{"ExitDeclined",
                                 [](QuillmoorAudioProcessorEditor& editor, const juce::File&)
                                 { InvokeDirectly(editor, ACTION_EXIT); },
                                 "Nope"},
                      ALERT_CASE{"SaveFileError",
                                 [](QuillmoorAudioProcessorEditor& editor, const juce::File& folder)
                                 {
                                     // A folder where the file should be.
                                     editor.filePath = folder.getFullPathName();
                                     InvokeDirectly(editor, ACTION_SAVE);
                                 },
                                 "Whelp"},
                      ALERT_CASE{"OpenFileError",
                                 [](QuillmoorAudioProcessorEditor& editor, const juce::File& folder)
                                 { editor.OpenScriptFile(folder.getChildFile("gone.bmb")); },
                                 "Whelp"},
                      ALERT_CASE{"About",
                                 [](QuillmoorAudioProcessorEditor& editor, const juce::File&)
                                 { InvokeDirectly(editor, ACTION_ABOUT); },
                                 "OK"}),
    CaseName());

namespace
{
struct CHOOSER_CASE
{
    const char* name;
    juce::CommandID id;
    const char* existing;  // a script in the folder beforehand, or null
    const char* chosen;    // empty: the chooser is cancelled
    const char* thenAlert; // the button that answers a following question, or null
};

class ChooserFocusTest : public DialogFocusTest, public ::testing::WithParamInterface<CHOOSER_CASE>
{
};
} // namespace

TEST_P(ChooserFocusTest, CodeEditorHasTheFocusOnceTheChooserCloses)
{
    if (NativeFileDialogsInstalled())
        GTEST_SKIP() << "a desktop file dialog would open in place of JUCE's own";
    const CHOOSER_CASE& c = GetParam();
    if (c.existing != nullptr)
        WriteBytes(folder.getChildFile(c.existing), "a\r\n");

    Invoke(c.id);
    ASSERT_NE(OpenChooser(), nullptr);
    AnswerChooser(folder, c.chosen);
    if (c.thenAlert != nullptr)
        AnswerAlert(c.thenAlert);
    ExpectFocusInTheCodeEditor();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChooserFocusTest,
    ::testing::Values(CHOOSER_CASE{"OpenCancelled", ACTION_OPEN, nullptr, "", nullptr},
                      CHOOSER_CASE{"OpenAccepted", ACTION_OPEN, "tune.bmb", "tune.bmb", nullptr},
                      CHOOSER_CASE{"SaveAsCancelled", ACTION_SAVE_AS, nullptr, "", nullptr},
                      CHOOSER_CASE{"SaveAsAccepted", ACTION_SAVE_AS, nullptr, "song.bmb", nullptr},
                      // A bare name of an existing script is asked about after the chooser.
                      CHOOSER_CASE{"SaveAsOverwriteAsked", ACTION_SAVE_AS, "song.bmb", "song",
                                   "Overwrite"}),
    CaseName());
