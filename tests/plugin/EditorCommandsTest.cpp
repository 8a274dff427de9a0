// The editor's application commands: their table, keys and menus, and what
// each does when performed through the command manager.

#include "BuiltInDocuments.h"
#include "DialogTestSupport.h"
#include "EditorCommands.h"
#include "EditorTestSupport.h"
#include "ManualExport.h"

#include <gmock/gmock.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>
#include <juce_audio_utils/juce_audio_utils.h>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace
{
// Shared description text of the New, Open, Save and Save as rows; the editor must report exactly
// this text for each of those four commands.
const char* const kDocumentDescription =
    "Stop playing anything, initialize the engine, and delete the source code.";

// One row of the command table: the suffix for the test name, the command id, and the short name,
// description and default key the editor must report for that id.
struct COMMAND_CASE
{
    const char* name; // test name
    juce::CommandID id;
    const char* commandName;
    const char* description;
    // A letter becomes KeyPress(key, ctrlModifier, 0) in InfoAndDefaultKey; 0 means no default
    // key, so an empty key list is expected.
    char key; // with Ctrl, 0 for none
};

// Lessons and presets are sampled at their ends: ACTION_LESSON_BASE to +14 covers 15 lessons and
// ACTION_PRESET_BASE to +22 covers 23 presets, the same counts that
// ListsCommandsInTheirOrderPreviousLessonBeforeNext loops over.
const COMMAND_CASE kCommandCases[] = {
    {"New", ACTION_NEW, "New", kDocumentDescription, 'n'},
    {"Open", ACTION_OPEN, "Open...", kDocumentDescription, 'o'},
    {"Save", ACTION_SAVE, "Save", kDocumentDescription, 's'},
    {"SaveAs", ACTION_SAVE_AS, "Save as...", kDocumentDescription, 0},
    {"Exit", ACTION_EXIT, "Exit...", "Exit application.", 0},
    {"About", ACTION_ABOUT, "About Brambold...", "Information about this application / VST", 0},
    {"Export", ACTION_EXPORT_DOCUMENTATION, "Export documentation", "(FOR INTERNAL USE ONLY)", 0},
    {"Recompile", ACTION_RECOMPILE, "Recompile Script",
     "Recompile the source code. Display errors if any.", 'r'},
    {"Stop", ACTION_STOP_SOUND, "Stop Sound (Panic!)", "Stop playing all sounds.", 'p'},
    {"Reset", ACTION_RESET_ENGINE, "Reset the Engine", "Initialize the engine.", 0},
    {"AudioSettings", ACTION_AUDIO_MIDI_SETTINGS, "Audio and MIDI Settings...",
     "Initialize the engine.", 0},
    {"Latch", ACTION_LATCH_KEYS, "Latch On-screen Keys",
     "The voice won't stop when the mouse button is released", 'l'},
    {"NoteNames", ACTION_NOTE_NAMES_FROM_MIDI, "Enter Note Names using MIDI",
     "In this more the nute numbers are inserted in text instead of being played", 'm'},
    {"Previous", ACTION_PREVIOUS_LESSON, "Previous Lesson", "Previous Lesson", 0},
    {"Next", ACTION_NEXT_LESSON, "Next Lesson", "Next Lessson", 0},
    {"FirstLesson", ACTION_LESSON_BASE, "1) Welcome to Brambold", "Lesson", 0},
    {"LastLesson", ACTION_LESSON_BASE + 14, "15) You're Good to bramboLd!", "Lesson", 0},
    {"FirstPreset", ACTION_PRESET_BASE, "SFX: Bouncing Gems", "Preset", 0},
    {"LastPreset", ACTION_PRESET_BASE + 22, "Brambold Demo Song", "Preset", 0},
};

// Runs one instance per table row; CaseName() builds each instance's name from the row's name
// field.
class CommandTableTest : public EditorTest, public ::testing::WithParamInterface<COMMAND_CASE>
{
};

// Asks the editor's command manager for the keys mapped to id and copies them into a std::vector
// so gtest can compare and print them; an id with no keys gives an empty vector.
std::vector<juce::KeyPress> KeysOf(QuillmoorAudioProcessorEditor& editor, juce::CommandID id)
{
    const auto keys = editor.commandManager.getKeyMappings()->getKeyPressesAssignedToCommand(id);
    return std::vector<juce::KeyPress>(keys.begin(), keys.end());
}

// Builds the menu lines a built-in list should produce: each entry's title, with a "---" line in
// front of it when its separatorBefore flag is set, the same form Menu() uses for separators.
std::vector<std::string> Titles(const std::vector<BUILT_IN_DOCUMENT>& list)
{
    std::vector<std::string> titles;
    for (const auto& entry : list)
    {
        if (entry.separatorBefore)
            titles.push_back("---");
        titles.push_back(entry.title);
    }
    return titles;
}

// head is taken by value, so the caller's vector is not changed; the result is head followed by
// every element of tail.
template <class T> std::vector<T> Concat(std::vector<T> head, const std::vector<T>& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}
} // namespace

// Checks both what getCommandInfo reports and what the command manager has registered, so a
// command with correct info that was never registered, or was registered with other keys, still
// fails.
TEST_P(CommandTableTest, InfoAndDefaultKey)
{
    const COMMAND_CASE& c = GetParam();
    // The info is built with id 0; getCommandInfo must fill in the fields for c.id whatever id the
    // info object carries.
    juce::ApplicationCommandInfo info(0);
    editor->getCommandInfo(c.id, info);
    EXPECT_EQ(info.shortName, c.commandName);
    EXPECT_EQ(info.description, c.description);
    EXPECT_EQ(info.categoryName, "General");
    // No juce info flag (ticked, disabled, hidden and the rest) may be set for any row of the
    // table.
    EXPECT_EQ(info.flags, 0);

    // Example: the Save row with 's' expects exactly one KeyPress('s', ctrlModifier, 0); the Save
    // as row with 0 expects none.
    const std::vector<juce::KeyPress> expected =
        c.key == 0 ? std::vector<juce::KeyPress>{}
                   : std::vector<juce::KeyPress>{
                         juce::KeyPress(c.key, juce::ModifierKeys::ctrlModifier, 0)};
    EXPECT_EQ(
        std::vector<juce::KeyPress>(info.defaultKeypresses.begin(), info.defaultKeypresses.end()),
        expected);
    // Registered by the editor with that key.
    EXPECT_EQ(editor->commandManager.getNameOfCommand(c.id), c.commandName);
    // The mapping must equal the default list exactly, so a missing key, an extra key or a key
    // registered twice fails here.
    EXPECT_EQ(KeysOf(*editor, c.id), expected);
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandTableTest, ::testing::ValuesIn(kCommandCases),
                         CaseName());

// Ids just past the ends of the lesson and preset ranges, ids in the gaps of the fixed block, and
// the largest int must all be ignored by getCommandInfo and unknown to the command manager.
TEST_F(EditorTest, IdsPastTheListsLeaveTheInfoUntouched)
{
    // ACTION_LESSON_BASE + 15 is one past the 15th lesson and ACTION_PRESET_BASE + 23 one past the
    // 23rd preset; 0x2007 lies between 0x2006 and 0x2010 of the fixed ids, and 0x20FD just below
    // 0x20FE.
    for (const juce::CommandID id : {ACTION_LESSON_BASE + 15, ACTION_PRESET_BASE - 1,
                                     ACTION_PRESET_BASE + 23, 0x2007, 0x20FD, 0x1FFF, 0x7FFFFFFF})
    {
        juce::ApplicationCommandInfo info(id);
        // A sentinel short name shows that the info was left alone, not merely overwritten with an
        // empty name.
        info.shortName = "untouched";
        editor->getCommandInfo(id, info);
        EXPECT_EQ(info.shortName, "untouched") << std::hex << id;
        EXPECT_TRUE(info.description.isEmpty()) << std::hex << id;
        EXPECT_EQ(editor->commandManager.getCommandForID(id), nullptr) << std::hex << id;
    }
}

// getAllCommands must list the fixed commands first, then every lesson id in order, then every
// preset id in order, 53 ids in all.
TEST_F(EditorTest, ListsCommandsInTheirOrderPreviousLessonBeforeNext)
{
    // The fixed ids come in groups 0x2000-0x2006, 0x2010-0x2012 and 0x2020-0x2022, then 0x20FF
    // before 0x20FE, a descending pair the test name ties to Previous Lesson before Next Lesson;
    // 15 fixed plus 15 lessons plus 23 presets make 53.
    std::vector<juce::CommandID> expected = {0x2000, 0x2001, 0x2002, 0x2003, 0x2004,
                                             0x2005, 0x2006, 0x2010, 0x2011, 0x2012,
                                             0x2020, 0x2021, 0x2022, 0x20FF, 0x20FE};
    for (juce::CommandID i = 0; i < 15; ++i)
        expected.push_back(ACTION_LESSON_BASE + i);
    for (juce::CommandID i = 0; i < 23; ++i)
        expected.push_back(ACTION_PRESET_BASE + i);

    juce::Array<juce::CommandID> listed;
    editor->getAllCommands(listed);
    EXPECT_THAT(std::vector<juce::CommandID>(listed.begin(), listed.end()),
                ElementsAreArray(expected));

    // A lesson or preset id already in the array is not listed twice.
    juce::Array<juce::CommandID> seeded{ACTION_PRESET_BASE + 3, ACTION_LESSON_BASE};
    // The seed holds one preset id and one lesson id; a final size of 53 means both were skipped
    // when met again, and index 0 shows the seeded preset id keeps its place instead of moving.
    editor->getAllCommands(seeded);
    EXPECT_EQ(seeded.size(), static_cast<int>(expected.size()));
    EXPECT_EQ(seeded.indexOf(ACTION_PRESET_BASE + 3), 0);

    // The key mapping list follows the registration order.
    const auto general = editor->commandManager.getCommandsInCategory("General");
    EXPECT_THAT(std::vector<juce::CommandID>(general.begin(), general.end()),
                ElementsAreArray(expected));
}

// A plug-in editor shows five menus; out-of-range indexes give no lines.
TEST_F(EditorTest, PluginMenus)
{
    // ASSERT, not EXPECT, because the File and Options menus below differ under the standalone
    // wrapper type.
    ASSERT_NE(processor.wrapperType, juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_EQ(editor->getMenuBarNames(),
              juce::StringArray({"File", "Engine", "Options", "Presets", "Tutorial"}));
    // Menu lines append the default key as " (ctrl + X)" and render separators as "---", the same
    // form Titles() produces.
    EXPECT_THAT(Menu(0), ElementsAre("New (ctrl + N)", "---", "Open... (ctrl + O)",
                                     "Save (ctrl + S)", "Save as...", "---", "About Brambold..."));
    EXPECT_THAT(Menu(1), ElementsAre("Recompile Script (ctrl + R)",
                                     "Stop Sound (Panic!) (ctrl + P)", "Reset the Engine"));
    EXPECT_THAT(Menu(2), ElementsAre("Latch On-screen Keys (ctrl + L)",
                                     "Enter Note Names using MIDI (ctrl + M)"));
    // The Presets and Tutorial menus are built from the built-in lists, separators included.
    EXPECT_THAT(Menu(3), ElementsAreArray(Titles(builtInPresets)));
    EXPECT_THAT(Menu(4), ElementsAreArray(Titles(builtInLessons)));
    // Index 5 and -1 lie outside the five menu names and must give empty menus rather than fail.
    EXPECT_THAT(Menu(5), IsEmpty());
    EXPECT_THAT(Menu(-1), IsEmpty());
}

TEST_F(EditorTest, SeparatorsStandBeforeTheMarkedLessonsAndPresets)
{
    // Collects every line that directly follows a "---" line; i starts at 1 so menu[i - 1] always
    // exists, and a trailing separator adds nothing.
    const auto before = [](const std::vector<std::string>& menu)
    {
        std::vector<std::string> marked;
        for (size_t i = 1; i < menu.size(); ++i)
            if (menu[i - 1] == "---")
                marked.push_back(menu[i]);
        return marked;
    };
    // Only the 11th and 15th lessons carry a separator in the Tutorial menu.
    EXPECT_THAT(before(Menu(4)),
                ElementsAre("11) MIDI Input and Use in a DAW", "15) You're Good to bramboLd!"));
    // Presets at indexes 5, 14, 19 and 22 carry the separator flag, in that order.
    EXPECT_THAT(before(Menu(3)), ElementsAre(builtInPresets[5].title, builtInPresets[14].title,
                                             builtInPresets[19].title, builtInPresets[22].title));
}

namespace
{
// The processor reports the standalone wrapper type but runs without a StandaloneFilterWindow
// around it.
class StandaloneEditorTest : public EditorTest
{
protected:
    StandaloneEditorTest() : EditorTest(juce::AudioProcessor::wrapperType_Standalone) {}
};
} // namespace

TEST_F(StandaloneEditorTest, FileMenuOffersExitAndOptionsNeedTheStandaloneHolder)
{
    // The standalone File menu adds Exit, fenced by separators, before About.
    EXPECT_THAT(Menu(0),
                ElementsAre("New (ctrl + N)", "---", "Open... (ctrl + O)", "Save (ctrl + S)",
                            "Save as...", "---", "Exit...", "---", "About Brambold..."));
    // A processor of this type without the standalone wrapper around it.
    EXPECT_THAT(Menu(2), ElementsAre("Latch On-screen Keys (ctrl + L)",
                                     "Enter Note Names using MIDI (ctrl + M)"));
    // With no holder to open the settings, the command must open no modal dialog; pumping the
    // message loop first lets any dialog launched asynchronously show up before the count.
    Invoke(ACTION_AUDIO_MIDI_SETTINGS);
    PumpMessages();
    EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

namespace
{
// A command that flips a flag: its id, its Ctrl letter, and where it appears in the Options menu.
struct TOGGLE_CASE
{
    const char* name;
    juce::CommandID id;
    char key;
    int optionsItem; // its line in the Options menu
};

class ToggleTest : public EditorTest, public ::testing::WithParamInterface<TOGGLE_CASE>
{
protected:
    // Reads the flag at its source: the latch is held by the editor, note-name entry by the
    // processor.
    bool Value() const
    {
        return GetParam().id == ACTION_LATCH_KEYS ? editor->latchKeys : processor.IsNoteNameEntry();
    }
    // A ticked item carries "[x]" in its menu line; at() throws if the menu is shorter than
    // optionsItem.
    bool Ticked()
    {
        const std::string line = Menu(2).at(static_cast<size_t>(GetParam().optionsItem));
        return line.find("[x]") != std::string::npos;
    }
};
} // namespace

// Both flags start off; key, then menu item, then menu item give on, off, on, showing that each
// path flips the flag once rather than setting a fixed value.
TEST_P(ToggleTest, KeyAndMenuItemEachToggleOnceAndTheTickFollows)
{
    const TOGGLE_CASE& c = GetParam();
    EXPECT_FALSE(Value());
    EXPECT_FALSE(Ticked());

    PressCtrl(c.key);
    EXPECT_TRUE(Value());
    EXPECT_TRUE(Ticked());

    Invoke(c.id);
    EXPECT_FALSE(Value());
    EXPECT_FALSE(Ticked());

    Invoke(c.id);
    EXPECT_TRUE(Value());
    // The on-screen keyboard follows the latch; note names touch only the processor.
    EXPECT_EQ(editor->keyboard.latchKeys, c.id == ACTION_LATCH_KEYS);
}

INSTANTIATE_TEST_SUITE_P(Cases, ToggleTest,
                         ::testing::Values(TOGGLE_CASE{"Latch", ACTION_LATCH_KEYS, 'l', 0},
                                           TOGGLE_CASE{"NoteNames", ACTION_NOTE_NAMES_FROM_MIDI,
                                                       'm', 1}),
                         CaseName());

namespace
{
// A command that reaches the engine only as text queued for the next audio block, with the exact
// list that block must push.
struct REQUEST_CASE
{
    const char* name;
    juce::CommandID id;
    std::vector<std::string> commands; // what the next block pushes
};

// One instance per request; CaseName() names it from the case's name.
class RequestTest : public EditorTest, public ::testing::WithParamInterface<REQUEST_CASE>
{
};
} // namespace

TEST_P(RequestTest, CommandReachesTheEngineThroughTheNextBlockAndKeepsTheDocument)
{
    // The typed line gives Recompile something to compile; State() is captured afterwards so the
    // command alone is compared.
    Type("a = { sqr(8) }\n");
    const DOCUMENT_STATE before = State();
    Invoke(GetParam().id);
    PumpMessages();
    EXPECT_THAT(OpenAlerts(), IsEmpty());
    EXPECT_EQ(State(), before);
    // The list must match exactly: Stop gives "killall", Reset "reset", Recompile "compile " plus
    // the typed text, and settings or exit in a plug-in give nothing.
    EXPECT_THAT(TakeBlockCommands(processor), ElementsAreArray(GetParam().commands));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RequestTest,
    ::testing::Values(REQUEST_CASE{"Recompile", ACTION_RECOMPILE, {"compile a = { sqr(8) }\n"}},
                      REQUEST_CASE{"StopSound", ACTION_STOP_SOUND, {"killall"}},
                      REQUEST_CASE{"ResetTheEngine", ACTION_RESET_ENGINE, {"reset"}},
                      REQUEST_CASE{"AudioSettingsInAPlugin", ACTION_AUDIO_MIDI_SETTINGS, {}},
                      // A plug-in never ends its host's message loop, nor asks about it.
                      REQUEST_CASE{"ExitInAPlugin", ACTION_EXIT, {}}),
    CaseName());

// perform reports success for any id it does not know, including 0 and -1, and queues nothing for
// the engine.
TEST_F(EditorTest, UnknownIdsArePerformedAsDoneWithoutEffect)
{
    for (const juce::CommandID id :
         {0x2007, 0x20FD, ACTION_LESSON_BASE + 15, ACTION_PRESET_BASE + 23, 0, -1})
        EXPECT_TRUE(editor->perform(juce::ApplicationCommandTarget::InvocationInfo(id)))
            << std::hex << id;
    EXPECT_THAT(TakeBlockCommands(processor), IsEmpty());
}

// A box list delivered by the engine is held by the processor; Reset marks a reset as pending and
// GetBoxList then reports no list.
TEST_F(EditorTest, ResetTheEngineForgetsWhatTheProcessorKnewOfTheScript)
{
    // "[]" is an empty list, enough for GetBoxList to succeed before the reset.
    DeliverMessage(MSG_BOX_LIST, "[]");
    juce::String boxList;
    ASSERT_TRUE(processor.GetBoxList(boxList));
    Invoke(ACTION_RESET_ENGINE);
    EXPECT_TRUE(processor.IsResetPending());
    EXPECT_FALSE(processor.GetBoxList(boxList));
}

namespace
{
// One starting point for the lesson steps, with the Tutorial menu head and the indexes expected
// after each step.
struct LESSON_STEP_CASE
{
    const char* name;
    juce::CommandID loaded;                // the entry loaded first, or 0 for none
    std::vector<std::string> tutorialHead; // the Tutorial menu before the first lesson
    // Equal to the index already loaded when the step must change nothing, as -1 does in
    // NothingLoaded.
    int afterNext;                         // builtInIndex after Next Lesson
    int afterPrevious;                     // builtInIndex after Previous Lesson
};

class LessonStepTest : public EditorTest, public ::testing::WithParamInterface<LESSON_STEP_CASE>
{
protected:
    // Invokes the case's lesson or preset command; 0 loads nothing.
    void Load()
    {
        if (GetParam().loaded != 0)
            Invoke(GetParam().loaded);
    }
    // A step loads the lesson of its index, or changes nothing at all.
    void Step(juce::CommandID id, int expectedIndex)
    {
        // Step reloads the starting entry, so Previous counts from the loaded entry, not from
        // where Next left it.
        Load();
        const DOCUMENT_STATE before = State();
        Invoke(id);
        // A step to the current index must leave the whole document state as it was; any other
        // index must load that lesson and show its title as the label.
        if (expectedIndex == before.builtInIndex)
        {
            EXPECT_EQ(State(), before);
            return;
        }
        EXPECT_EQ(editor->builtInIndex, expectedIndex);
        EXPECT_EQ(editor->documentLabel.toStdString(),
                  builtInLessons.at(static_cast<size_t>(expectedIndex)).title);
    }
};
} // namespace

// Also checks the Tutorial menu head: Next and Previous are offered only when that step would move
// to another lesson.
TEST_P(LessonStepTest, NextAndPreviousCountFromTheLastLoadedIndex)
{
    const LESSON_STEP_CASE& c = GetParam();
    Load();
    const std::vector<std::string> tutorial = Menu(4);
    const std::vector<std::string> lessons = Titles(builtInLessons);
    ASSERT_GE(tutorial.size(), lessons.size());
    // The lesson lines always end the menu, so whatever stands in front of the last lessons.size()
    // lines is the navigation head.
    EXPECT_EQ(std::vector<std::string>(tutorial.begin(), tutorial.end() - lessons.size()),
              c.tutorialHead);
    EXPECT_EQ(std::vector<std::string>(tutorial.end() - lessons.size(), tutorial.end()), lessons);

    {
        SCOPED_TRACE("Next Lesson");
        Step(ACTION_NEXT_LESSON, c.afterNext);
    }
    {
        SCOPED_TRACE("Previous Lesson");
        Step(ACTION_PREVIOUS_LESSON, c.afterPrevious);
    }
}

// Worked: Preset6 has index 5, so Next gives 6 and Previous 4; Preset16 has index 15, and 15 stays
// 15 on Next, while Previous gives 14; Preset21 has index 20 and both steps keep 20.
INSTANTIATE_TEST_SUITE_P(
    Cases, LessonStepTest,
    ::testing::Values(
        LESSON_STEP_CASE{"NothingLoaded", 0, {}, -1, -1},
        LESSON_STEP_CASE{"FirstLesson", ACTION_LESSON_BASE, {"Next Lesson", "---"}, 1, 0},
        LESSON_STEP_CASE{"MiddleLesson",
                         ACTION_LESSON_BASE + 7,
                         {"Next Lesson", "Previous Lesson", "---"},
                         8,
                         6},
        LESSON_STEP_CASE{"LastLesson", ACTION_LESSON_BASE + 14, {"Previous Lesson", "---"}, 14, 13},
        // A preset's index counts as a lesson's.
        LESSON_STEP_CASE{
            "Preset6", ACTION_PRESET_BASE + 5, {"Next Lesson", "Previous Lesson", "---"}, 6, 4},
        LESSON_STEP_CASE{"Preset16", ACTION_PRESET_BASE + 15, {"Previous Lesson", "---"}, 15, 14},
        // The previous index would lie past the lessons: neither is offered.
        LESSON_STEP_CASE{"Preset21", ACTION_PRESET_BASE + 20, {}, 20, 20}),
    CaseName());

// Loading an entry replaces the text and label, marks the document built-in with the entry's
// index, and starts a recompile countdown of 3.
TEST_F(EditorTest, LessonsAndPresetsLoadTheirEntry)
{
    struct LOAD_CASE
    {
        juce::CommandID id;
        const BUILT_IN_DOCUMENT& entry;
        int index;
    };
    // One lesson and the last preset; each case's index is its offset from its range's base id.
    for (const LOAD_CASE& c : {LOAD_CASE{ACTION_LESSON_BASE + 3, builtInLessons[3], 3},
                               LOAD_CASE{ACTION_PRESET_BASE + 22, builtInPresets[22], 22}})
    {
        SCOPED_TRACE(c.entry.title);
        Invoke(c.id);
        DOCUMENT_STATE expected;
        expected.text = c.entry.scriptText;
        expected.label = c.entry.title;
        expected.builtInDocument = true;
        expected.builtInIndex = c.index;
        expected.recompileCountdown = 3;
        EXPECT_EQ(State(), expected);
        // The block compiles the entry and then resets, which undoes the compile.
        EXPECT_THAT(TakeBlockCommands(processor),
                    ElementsAre(std::string("compile ") + c.entry.scriptText, "reset"));
    }
}

// The manual is written into the working directory under a fixed file name, so the test points
// that directory at a fresh temporary folder.
TEST_F(EditorTest, ExportDocumentationWritesTheManualIntoTheCurrentFolder)
{
    const juce::File previous = juce::File::getCurrentWorkingDirectory();
    // createTempFile gives an unused path; createDirectory turns it into the folder.
    const juce::File folder = juce::File::createTempFile("export");
    ASSERT_TRUE(folder.createDirectory());
    ASSERT_TRUE(folder.setAsCurrentWorkingDirectory());
    Invoke(ACTION_EXPORT_DOCUMENTATION);
    // Restored right after the command so the checks below run from the previous working
    // directory.
    previous.setAsCurrentWorkingDirectory();

    juce::MemoryBlock written;
    EXPECT_TRUE(folder.getChildFile("brambold-manual.html").loadFileAsData(written));
    // The file must hold byte for byte what BuildManual produces from the lessons.
    EXPECT_EQ(std::string(static_cast<const char*>(written.getData()), written.getSize()),
              BuildManual(builtInLessons));
    folder.deleteRecursively();

    // Offered by no menu and no key.
    for (int menu = 0; menu < 5; ++menu)
        for (const std::string& line : Menu(menu))
            EXPECT_NE(line, "Export documentation");
    EXPECT_TRUE(KeysOf(*editor, ACTION_EXPORT_DOCUMENTATION).empty());
}

namespace
{
// The standalone program's wrapper in this process: its window, the holder
// that runs the processor on the audio devices, and the editor it opened.
class StandaloneWindowTest : public ::testing::Test
{
protected:
    // The global wrapper type is set before the window is built so the processor it creates
    // reports standalone; the editor becomes the first command target so commandManager.invoke
    // reaches it.
    StandaloneWindowTest()
    {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType =
            juce::AudioProcessor::wrapperType_Standalone;
        window = std::make_unique<juce::StandaloneFilterWindow>(
            "Brambold VST", juce::Colours::black, nullptr, false);
        editor = dynamic_cast<QuillmoorAudioProcessorEditor*>(
            window->getAudioProcessor()->getActiveEditor());
        if (editor != nullptr)
            editor->commandManager.setFirstCommandTarget(editor);
    }
    // Dialogs are closed before the window goes, and the global wrapper type is put back to
    // undefined for later tests.
    ~StandaloneWindowTest() override
    {
        CloseAllDialogs();
        window.reset();
        juce::PluginHostType::jucePlugInClientCurrentWrapperType =
            juce::AudioProcessor::wrapperType_Undefined;
    }

    std::unique_ptr<juce::StandaloneFilterWindow> window;
    QuillmoorAudioProcessorEditor* editor = nullptr;
};

// The application object of a standalone program, recording quit requests.
class CQuitRecorder : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Brambold VST"; }
    const juce::String getApplicationVersion() override { return "1.0.0"; }
    void initialise(const juce::String&) override {}
    void shutdown() override {}
    // Counts each quit request instead of quitting.
    void systemRequestedQuit() override { ++quitRequests; }

    int quitRequests = 0;
};

// Made before the editor, whose constructor registers the application's
// commands. The base class asks that a creation function be set, as a
// program's entry point sets it.
struct QUIT_RECORDER_HOLDER
{
    // createInstance is set to a function returning null before the application object is built,
    // and cleared only after that object is destroyed.
    QUIT_RECORDER_HOLDER()
    {
        juce::JUCEApplicationBase::createInstance = []
        { return (juce::JUCEApplicationBase*)nullptr; };
        application = std::make_unique<CQuitRecorder>();
    }
    ~QUIT_RECORDER_HOLDER()
    {
        application.reset();
        juce::JUCEApplicationBase::createInstance = nullptr;
    }

    std::unique_ptr<CQuitRecorder> application;
};

// QUIT_RECORDER_HOLDER is the first base, so the application exists before EditorTest builds the
// editor and outlives it.
class StandaloneQuitKeyTest : protected QUIT_RECORDER_HOLDER, public EditorTest
{
protected:
    StandaloneQuitKeyTest() : EditorTest(juce::AudioProcessor::wrapperType_Standalone) {}
};
} // namespace

TEST_F(StandaloneWindowTest, OptionsOfferTheAudioSettingsAndTheCommandOpensThem)
{
    ASSERT_NE(editor, nullptr);
    // With a real holder the settings item comes first in Options.
    EXPECT_THAT(MenuLines(*editor, 2),
                ElementsAre("Audio and MIDI Settings...", "Latch On-screen Keys (ctrl + L)",
                            "Enter Note Names using MIDI (ctrl + M)"));

    juce::ApplicationCommandTarget::InvocationInfo info(ACTION_AUDIO_MIDI_SETTINGS);
    EXPECT_TRUE(editor->commandManager.invoke(info, false));
    // The settings window appears asynchronously, so messages are pumped until a top-level window
    // with that name exists.
    EXPECT_TRUE(PumpMessagesUntil(
        []
        {
            for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
                if (juce::TopLevelWindow::getTopLevelWindow(i)->getName() == "Audio/MIDI Settings")
                    return true;
            return false;
        }));
}

TEST_F(StandaloneQuitKeyTest, CtrlQIsTheApplicationsQuitAndAsksNothing)
{
    // The quit key uses commandModifier, the standard command id's platform modifier, rather than
    // the ctrlModifier of the editor's own keys.
    const auto quitKeys = editor->commandManager.getKeyMappings()->getKeyPressesAssignedToCommand(
        juce::StandardApplicationCommandIDs::quit);
    EXPECT_THAT(std::vector<juce::KeyPress>(quitKeys.begin(), quitKeys.end()),
                ElementsAre(juce::KeyPress('q', juce::ModifierKeys::commandModifier, 0)));

    Type("unsaved");
    // Unsaved text does not stop Ctrl+Q: the application sees exactly one quit request and no
    // alert asks first.
    PressCtrl('q');
    PumpMessages();
    EXPECT_EQ(application->quitRequests, 1);
    EXPECT_THAT(OpenAlerts(), IsEmpty());
}
