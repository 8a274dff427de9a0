// The document commands with their questions, choosers and files: what each
// leaves in the editor, on disk and in the processor's requests.

#include "BuiltInDocuments.h"
#include "DialogTestSupport.h"
#include "EditorCommands.h"
#include "EditorTestSupport.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

namespace
{
// The same question that Open, the lessons and the presets ask; New asks one of its own.
const char* const kUnsavedChanges =
    "You have unsaved changes in your source code. Do you wish to delete them?";

class DocumentTest : public EditorTest
{
protected:
    // createTempFile names a unique file in the temp folder, and createDirectory makes that name a
    // folder. The destructor deletes it with everything the test wrote.
    DocumentTest() { EXPECT_TRUE(folder.createDirectory()); }
    ~DocumentTest() override { folder.deleteRecursively(); }

    // A file opened through the editor: its document is unchanged.
    void OpenFile(const juce::File& file)
    {
        // Opening goes through the editor, so the path, label and unchanged flag are set as a
        // user's open would set them.
        editor->OpenScriptFile(file);
        ASSERT_EQ(State().filePath, file.getFullPathName().toStdString());
        // Drains the compile and reset that the open queued, and cancels the delayed recompile.
        // Each test therefore starts with nothing pending.
        TakeBlockCommands(processor);
        editor->recompileCountdown = 0;
    }

    // The tests drive JUCE's own chooser component and cannot answer a platform dialog, so they
    // skip when one would open instead.
    void SkipIfChoosersCannotBeDriven()
    {
        if (NativeFileDialogsInstalled())
            GTEST_SKIP() << "a desktop file dialog would open in place of JUCE's own";
    }

    juce::File folder = juce::File::createTempFile("documents");
    juce::File tune = folder.getChildFile("tune.bmb");
};

struct QUESTION_CASE
{
    const char* name;
    juce::CommandID id;
    const char* title;
    const char* message;
};

class QuestionTest : public DocumentTest, public ::testing::WithParamInterface<QUESTION_CASE>
{
};
} // namespace

// With a changed document, each command first asks with OK and Cancel and a warning icon. Cancel
// must leave the state as it was, open no chooser and queue no compile.
TEST_P(QuestionTest, ChangedDocumentIsAskedAboutAndCancelChangesNothing)
{
    const QUESTION_CASE& c = GetParam();
    WriteBytes(tune, "old\r\n");
    OpenFile(tune);
    Type("edit ");
    const DOCUMENT_STATE before = State();

    Invoke(c.id);
    const ALERT alert = AnswerAlert("Cancel");
    EXPECT_EQ(alert.title, c.title);
    EXPECT_EQ(alert.message, c.message);
    EXPECT_THAT(alert.buttons, ElementsAre("OK", "Cancel"));
    EXPECT_EQ(alert.icon, juce::MessageBoxIconType::WarningIcon);

    EXPECT_EQ(State(), before);
    EXPECT_EQ(OpenChooser(), nullptr);
    EXPECT_THAT(TakeBlockCommands(processor), IsEmpty());
}

// Edits to a built-in lesson count as unsaved changes, the same as edits to a file.
TEST_P(QuestionTest, EditsToALoadedLessonAreAskedAboutToo)
{
    Invoke(ACTION_LESSON_BASE + 2);
    TakeBlockCommands(processor);
    Type("// my own note\n");
    const DOCUMENT_STATE before = State();

    Invoke(GetParam().id);
    EXPECT_EQ(AnswerAlert("Cancel").title, GetParam().title);
    EXPECT_EQ(State(), before);
    EXPECT_THAT(TakeBlockCommands(processor), IsEmpty());
}

// New asks its own question, while Open, Lesson and Preset share kUnsavedChanges. The lesson and
// preset commands share one title.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuestionTest,
    ::testing::Values(QUESTION_CASE{"New", ACTION_NEW, "New Script",
                                    "Delete the current script and reset the engine?"},
                      QUESTION_CASE{"Open", ACTION_OPEN, "Open File", kUnsavedChanges},
                      QUESTION_CASE{"Lesson", ACTION_LESSON_BASE,
                                    "Load Built-in Document (Tutorial or Preset)", kUnsavedChanges},
                      QUESTION_CASE{"Preset", ACTION_PRESET_BASE + 4,
                                    "Load Built-in Document (Tutorial or Preset)",
                                    kUnsavedChanges}),
    CaseName());

// After OK the state equals a default DOCUMENT_STATE, except for the "<new file>" label. That
// includes no delayed recompile, text, path or built-in index.
TEST_F(DocumentTest, NewAfterOkEmptiesEverythingAndResetsTheEngine)
{
    WriteBytes(tune, "a = { sqr(8) }\r\n");
    OpenFile(tune);
    Type("edit ");
    // Puts text in the console so the test can show that New clears it.
    editor->console.setText("LINE 1 COLUMN 1: old log");

    Invoke(ACTION_NEW);
    AnswerAlert("OK");

    DOCUMENT_STATE expected;
    expected.label = "<new file>";
    EXPECT_EQ(State(), expected);
    EXPECT_TRUE(editor->console.isEmpty());
    EXPECT_EQ(processor.GetScript(), "");
    // The empty script needs no delayed recompile.
    EXPECT_THAT(TakeBlockCommands(processor), ElementsAre("compile ", "reset"));
}

// The alert is left open while the editor is closed. The late OK must then reset nothing and queue
// no compile.
TEST_F(DocumentTest, AnAnswerAfterTheEditorClosedChangesNothing)
{
    Type("edit");
    Invoke(ACTION_NEW);
    ASSERT_TRUE(PumpMessagesUntil([] { return !OpenAlerts().empty(); }));
    hosted.Close();
    AnswerAlert("OK");
    EXPECT_THAT(TakeBlockCommands(processor), IsEmpty());
}

// The lesson was loaded but never edited, so New asks nothing. It also clears the built-in flag
// and sets the built-in index back to -1.
TEST_F(DocumentTest, NewOnAnUnchangedDocumentAsksNothing)
{
    Invoke(ACTION_LESSON_BASE + 4);
    Invoke(ACTION_NEW);
    PumpMessages();
    EXPECT_THAT(OpenAlerts(), IsEmpty());
    EXPECT_EQ(State().label, "<new file>");
    EXPECT_FALSE(State().builtInDocument);
    EXPECT_EQ(State().builtInIndex, -1);
}

// The bytes mix CRLF, LF and a lone CR and end in UTF-8. The document keeps them unchanged, and
// the compile sends them unchanged too.
TEST_F(DocumentTest, OpenedFileIsLoadedWithItsLineEndsAndCompiledThreeTicksLater)
{
    const std::string bytes = "\r\nbeep = { sqr(8) }\nboop = {\r sqr(9) }\r\n\xC3\xA9";
    WriteBytes(tune, bytes);
    editor->OpenScriptFile(tune);

    DOCUMENT_STATE expected;
    expected.text = bytes;
    expected.label = "tune.bmb";
    expected.filePath = tune.getFullPathName().toStdString();
    expected.recompileCountdown = 3;
    EXPECT_EQ(State(), expected);
    // The open compiles at once; with the countdown at 3 it compiles again only on the third tick.
    EXPECT_THAT(TakeBlockCommands(processor), ElementsAre("compile " + bytes, "reset"));

    for (int tick = 0; tick < 2; ++tick)
        editor->timerCallback();
    EXPECT_THAT(TakeBlockCommands(processor), IsEmpty());
    editor->timerCallback();
    EXPECT_THAT(TakeBlockCommands(processor), ElementsAre("compile " + bytes));
}

TEST_F(DocumentTest, FileThatCannotBeReadIsReportedAndChangesNothing)
{
    // A preset is loaded first, so "before" is not a default state, and an unchanged state after
    // the error means something.
    Invoke(ACTION_PRESET_BASE + 1);
    TakeBlockCommands(processor);
    const DOCUMENT_STATE before = State();

    const juce::File missing = folder.getChildFile("gone.bmb");
    editor->OpenScriptFile(missing);
    const ALERT alert = AnswerAlert("Whelp");
    EXPECT_EQ(alert.title, "Open File Error");
    EXPECT_EQ(alert.message, "Unable to open " + missing.getFullPathName().toStdString());
    EXPECT_EQ(alert.icon, juce::MessageBoxIconType::WarningIcon);

    EXPECT_EQ(State(), before);
    EXPECT_THAT(TakeBlockCommands(processor), IsEmpty());
}

TEST_F(DocumentTest, SaveWritesTheOpenedFileWithoutAChooser)
{
    WriteBytes(tune, "a\r\n");
    OpenFile(tune);
    Type("b\n");

    PressCtrl('s');
    PumpMessages();
    EXPECT_EQ(OpenChooser(), nullptr);
    EXPECT_THAT(OpenAlerts(), IsEmpty());
    // Typed LF line ends are written as CRLF, and the line that was already CRLF is not doubled.
    EXPECT_EQ(Bytes(tune), "a\r\nb\r\n");
    EXPECT_FALSE(State().changed);
    EXPECT_EQ(State().label, "tune.bmb");
    EXPECT_THAT(TakeBlockCommands(processor), IsEmpty());
}

TEST_F(DocumentTest, SaveKeepsTheLoadedEntrysIndexAndSaveAsDropsIt)
{
    Invoke(ACTION_LESSON_BASE + 6);
    // Setting the path directly lets Save write to tune without a chooser, while the built-in
    // index from the lesson stays set.
    editor->filePath = tune.getFullPathName();
    Invoke(ACTION_SAVE);
    // The lesson's LF text is written with CRLF line ends.
    EXPECT_EQ(Bytes(tune),
              juce::String(builtInLessons[6].scriptText).replace("\n", "\r\n").toStdString());
    // Saving clears the built-in flag but keeps index 6. Only saving under a new name, as
    // SaveScriptTo does, sets it back to -1.
    EXPECT_FALSE(State().builtInDocument);
    EXPECT_EQ(State().builtInIndex, 6);

    editor->SaveScriptTo(folder.getChildFile("copy.bmb"));
    EXPECT_EQ(State().builtInIndex, -1);
    EXPECT_EQ(State().label, "copy.bmb");
    EXPECT_TRUE(folder.getChildFile("copy.bmb").existsAsFile());
}

TEST_F(DocumentTest, FailedSaveReportsAndLeavesTheDocumentUnsaved)
{
    WriteBytes(tune, "a\r\n");
    OpenFile(tune);
    Type("b\n");
    // Where the file should be, a folder now stands.
    const juce::File blocked = folder.getChildFile("blocked.bmb");
    ASSERT_TRUE(blocked.createDirectory());

    // The write fails because a directory has the target name, and the alert offers only "Whelp".
    editor->SaveScriptTo(blocked);
    const ALERT alert = AnswerAlert("Whelp");
    EXPECT_EQ(alert.title, "Save File Error");
    EXPECT_EQ(alert.message, "Unable to save " + blocked.getFullPathName().toStdString());
    EXPECT_THAT(alert.buttons, ElementsAre("Whelp"));
    EXPECT_EQ(alert.icon, juce::MessageBoxIconType::WarningIcon);

    // The label and path already name the chosen file; the document is unsaved.
    EXPECT_EQ(State().label, "blocked.bmb");
    EXPECT_EQ(State().filePath, blocked.getFullPathName().toStdString());
    EXPECT_TRUE(State().changed);
    // The file that was opened before is not touched by the failed save.
    EXPECT_EQ(Bytes(tune), "a\r\n");

    // A further Save tries that path again.
    PressCtrl('s');
    EXPECT_EQ(AnswerAlert("Whelp").title, "Save File Error");
    EXPECT_TRUE(State().changed);
}

TEST_F(DocumentTest, ADeviceThatRefusesTheWriteIsReportedAndStaysADevice)
{
    // A copy of the always-full device, in the scratch folder.
    const juce::File full = folder.getChildFile("full.bmb");
    // mknod needs privileges the test may not have, so failing to make the node skips the test.
    if (mknod(full.getFullPathName().toRawUTF8(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "making a device node needs root";
    Type("a\n");

    editor->SaveScriptTo(full);
    const ALERT alert = AnswerAlert("Whelp");
    EXPECT_EQ(alert.title, "Save File Error");
    EXPECT_EQ(alert.message, "Unable to save " + full.getFullPathName().toStdString());
    EXPECT_TRUE(State().changed);
    // lstat examines the node itself. Still being a character device shows the failed save did not
    // replace it with a regular file.
    struct stat status = {};
    ASSERT_EQ(lstat(full.getFullPathName().toRawUTF8(), &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
}

TEST_F(DocumentTest, SaveThroughALinkReachesTheLinkedFileAndKeepsTheLinksName)
{
    const juce::File real = folder.getChildFile("kept/real.bmb");
    ASSERT_TRUE(real.getParentDirectory().createDirectory());
    WriteBytes(real, "a\r\n");
    // Makes tune a symbolic link to real; false means no existing file is overwritten.
    ASSERT_TRUE(real.createSymbolicLink(tune, false));
    OpenFile(tune);
    Type("b\n");

    // The write goes through the link to real, and tune stays a link. The label and path keep the
    // link's name, not the target's.
    PressCtrl('s');
    PumpMessages();
    EXPECT_THAT(OpenAlerts(), IsEmpty());
    EXPECT_EQ(Bytes(real), "a\r\nb\r\n");
    EXPECT_TRUE(tune.isSymbolicLink());
    EXPECT_FALSE(State().changed);
    EXPECT_EQ(State().label, "tune.bmb");
    EXPECT_EQ(State().filePath, tune.getFullPathName().toStdString());
}

TEST_F(DocumentTest, OpenCancelledInTheChooserChangesNothing)
{
    SkipIfChoosersCannotBeDriven();
    WriteBytes(tune, "a\r\n");
    OpenFile(tune);
    Type("b");
    const DOCUMENT_STATE before = State();

    Invoke(ACTION_OPEN);
    // The changed document is asked about first; only after OK does the chooser open.
    AnswerAlert("OK");
    auto* chooser = OpenChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->getName(), "Open Brambold Script");
    // An empty name is how AnswerChooser cancels. Nothing is loaded and no compile is queued.
    AnswerChooser(folder, "");

    EXPECT_EQ(State(), before);
    EXPECT_THAT(TakeBlockCommands(processor), IsEmpty());
}

TEST_F(DocumentTest, OpenThroughTheChooserLoadsTheChosenFile)
{
    SkipIfChoosersCannotBeDriven();
    WriteBytes(tune, "a\r\n");
    Invoke(ACTION_OPEN);
    auto* chooser = OpenChooser();
    ASSERT_NE(chooser, nullptr);
    // Only script files are offered.
    auto& browser = BrowserOf(*chooser);
    // The chooser's filter accepts .bmb files and rejects other extensions such as .txt.
    EXPECT_TRUE(browser.isFileSuitable(tune));
    EXPECT_FALSE(browser.isFileSuitable(folder.getChildFile("notes.txt")));
    AnswerChooser(folder, "tune.bmb");

    EXPECT_EQ(State().text, "a\r\n");
    EXPECT_EQ(State().label, "tune.bmb");
    EXPECT_THAT(TakeBlockCommands(processor), ElementsAre("compile a\r\n", "reset"));
}

TEST_F(DocumentTest, SaveWithoutAPathAsksForANameAndABareNameGetsTheExtension)
{
    SkipIfChoosersCannotBeDriven();
    Type("a\n");
    PressCtrl('s');
    auto* chooser = OpenChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->getName(), "Save Brambold Script");
    // A bare name gets ".bmb" added. No file named plain "song" is created, and the saved document
    // counts as unchanged.
    AnswerChooser(folder, "song");

    const juce::File song = folder.getChildFile("song.bmb");
    EXPECT_EQ(Bytes(song), "a\r\n");
    EXPECT_FALSE(folder.getChildFile("song").exists());
    EXPECT_EQ(State().label, "song.bmb");
    EXPECT_EQ(State().filePath, song.getFullPathName().toStdString());
    EXPECT_FALSE(State().changed);
}

TEST_F(DocumentTest, BareNameOfAnExistingScriptIsAskedAboutBeforeOverwriting)
{
    SkipIfChoosersCannotBeDriven();
    const juce::File song = folder.getChildFile("song.bmb");
    WriteBytes(song, "keep");
    Type("new\n");

    Invoke(ACTION_SAVE_AS);
    AnswerChooser(folder, "song");
    // Cancel leaves the old bytes in place and the document without a path.
    const ALERT alert = AnswerAlert("Cancel");
    EXPECT_EQ(alert.title, "File already exists");
    EXPECT_THAT(alert.message, HasSubstr(song.getFullPathName().toStdString()));
    EXPECT_THAT(alert.buttons, ElementsAre("Overwrite", "Cancel"));
    EXPECT_EQ(Bytes(song), "keep");
    EXPECT_EQ(State().filePath, "");

    Invoke(ACTION_SAVE_AS);
    AnswerChooser(folder, "song");
    // Overwrite replaces the bytes, with CRLF line ends, and names the document after the file.
    AnswerAlert("Overwrite");
    EXPECT_EQ(Bytes(song), "new\r\n");
    EXPECT_EQ(State().label, "song.bmb");
}

// Cancelling Save As writes nothing at all: the folder has no children and the state is unchanged.
TEST_F(DocumentTest, SaveAsCancelledChangesNothing)
{
    SkipIfChoosersCannotBeDriven();
    Type("a\n");
    const DOCUMENT_STATE before = State();
    Invoke(ACTION_SAVE_AS);
    AnswerChooser(folder, "");
    EXPECT_EQ(State(), before);
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
}

namespace
{
struct ABOUT_CASE
{
    const char* name;
    juce::AudioProcessor::WrapperType type;
    const char* build;
};

class AboutTest : public EditorTest, public ::testing::WithParamInterface<ABOUT_CASE>
{
protected:
    // gtest lets a parameterised fixture's constructor call GetParam, so the editor opens on the
    // case's wrapper type.
    AboutTest() : EditorTest(GetParam().type) {}
};
} // namespace

// The message opens with the fixed sentence and then the build line for the wrapper type, and ends
// with the build date.
TEST_P(AboutTest, NamesTheBuildAndEndsWithTheBuildDate)
{
    Invoke(ACTION_ABOUT);
    const ALERT alert = AnswerAlert("OK");
    EXPECT_EQ(alert.title, "About Brambold");
    EXPECT_THAT(alert.buttons, ElementsAre("OK"));
    EXPECT_EQ(alert.icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_THAT(alert.message,
                StartsWith("Brambold is a programming language for making chiptune sounds and "
                           "music.\n\n" +
                           std::string(GetParam().build)));
    // The build's paragraph ends with a single line break.
    const size_t buildLine = alert.message.find(GetParam().build);
    ASSERT_NE(buildLine, std::string::npos);
    const size_t lineEnd = alert.message.find('\n', buildLine);
    ASSERT_NE(lineEnd, std::string::npos);
    EXPECT_NE(alert.message.at(lineEnd + 1), '\n');
    // "(.|\n)*" is needed because '.' may not match a line break. The message must end with a
    // blank line and then "Built" with a month abbreviation, a space-padded day and a four-digit
    // year.
    EXPECT_THAT(alert.message,
                MatchesRegex("(.|\n)*\n\nBuilt [A-Z][a-z][a-z] [ 1-3][0-9] [0-9]{4}"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AboutTest,
    ::testing::Values(ABOUT_CASE{"Standalone", juce::AudioProcessor::wrapperType_Standalone,
                                 "This is the desktop version of the GUI tool."},
                      ABOUT_CASE{"Plugin", juce::AudioProcessor::wrapperType_VST3,
                                 "This is the VST3 version of the GUI tool."}),
    CaseName());

namespace
{
class QuitTest : public EditorTest
{
protected:
    // Only the standalone wrapper is tested for the exit command.
    QuitTest() : EditorTest(juce::AudioProcessor::wrapperType_Standalone) {}
};
} // namespace

// Even with unsaved text, Exit asks only whether to quit. "Nope" closes the alert and sends no
// stop message.
TEST_F(QuitTest, ExitAsksOnlyWhetherToQuitAndNopeKeepsRunning)
{
    Type("unsaved");
    Invoke(ACTION_EXIT);
    const ALERT alert = AnswerAlert("Nope");
    EXPECT_EQ(alert.title, "Exit");
    EXPECT_EQ(alert.message, "Do you really wish to quit?");
    EXPECT_THAT(alert.buttons, ElementsAre("Eyup", "Nope"));
    EXPECT_EQ(alert.icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_THAT(OpenAlerts(), IsEmpty());
    EXPECT_FALSE(juce::MessageManager::getInstance()->hasStopMessageBeenSent());
}

TEST_F(QuitTest, EyupEndsTheMessageLoop)
{
    // Ending the loop cannot be undone: it happens in a process of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 0 only if answering "Eyup" sent the stop message. std::_Exit ends it at
    // once, without running destructors or atexit handlers.
    EXPECT_EXIT(
        {
            Invoke(ACTION_EXIT);
            AnswerAlert("Eyup");
            std::_Exit(juce::MessageManager::getInstance()->hasStopMessageBeenSent() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
