/*
 * Drives the editor's menus and JUCE command handling from two static tables. kCommands has one
 * row per fixed command, with its action, tick test and menu place. kDocumentLists turns each
 * built-in lesson or preset into a command id counted from a base. ListEditorCommands,
 * DescribeEditorCommand and PerformEditorCommand answer the command manager by looking an id up in
 * the document lists first, then in kCommands. BuildEditorMenu collects one menu's rows, sorts
 * them by order and appends that menu's documents.
 */
#include "EditorCommands.h"

#include "BuiltInDocuments.h"
#include "ManualExport.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <algorithm>
#include <vector>

namespace
{
using Editor = QuillmoorAudioProcessorEditor;

// Every command, fixed or document, is filed under this one category.
const char* const kCategory = "General";
const char* const kDocumentDescription =
    "Stop playing anything, initialize the engine, and delete the source code.";

// Where a command stands in the menus.
struct MENU_PLACE
{
    EDITOR_MENU menu;
    // Rows with equal order keep their kCommands order, since BuildEditorMenu sorts stably.
    int order; // a menu lists its items by it
    // A separator stands before the item when something stands above it.
    bool separatorBefore;
    bool (*shown)(const Editor& editor); // null: always
};

// One editor command: a new command is one more of these rows.
struct EDITOR_COMMAND
{
    juce::CommandID id;
    const char* name;
    const char* description;
    char key; // with Ctrl; 0 for none
    // These are plain function pointers, so each row's lambda must capture nothing.
    void (*perform)(Editor& editor);
    bool (*ticked)(const Editor& editor); // null: never
    MENU_PLACE place;
};

// A list of built-in documents, one command per entry from `base` on.
struct DOCUMENT_LIST
{
    // The list is held by reference, and each lookup reads the vector's size when it runs.
    const std::vector<BUILT_IN_DOCUMENT>& documents;
    // Entry i gets command id base + i.
    juce::CommandID base;
    const char* description;
    EDITOR_MENU menu; // after the menu's commands
    bool separatorBefore;
};

// The names are indexed by EDITOR_MENU value, MENU_COUNT of them, and EditorMenuNames hands them
// to JUCE in this order.
const char* const kMenuNames[MENU_COUNT] = {"File", "Engine", "Options", "Presets", "Tutorial"};

int LessonCount()
{
    return static_cast<int>(builtInLessons.size());
}

// Next and Previous count the last loaded entry as a lesson, even a preset;
// -1 when the step names no lesson.
int NextLessonIndex(int builtInIndex)
{
    // With 5 lessons, 3 gives 4, but 4 (the last) and -1 give -1.
    return builtInIndex >= 0 && builtInIndex < LessonCount() - 1 ? builtInIndex + 1 : -1;
}

// With 5 lessons, 0 gives -1, 5 (a preset index just past the lessons) gives lesson 4, and 6 gives
// -1.
int PreviousLessonIndex(int builtInIndex)
{
    // After a late preset the index lies past the lessons.
    return builtInIndex >= 1 && builtInIndex <= LessonCount() ? builtInIndex - 1 : -1;
}

// A step from the last loaded index: offered and taken only when it names a
// lesson.
template <int (*STEP)(int)> bool HasLessonStep(const Editor& editor)
{
    // Used as the item's shown test, so Next or Previous disappears from the menu when the step
    // names no lesson.
    return STEP(editor.builtInIndex) >= 0;
}

template <int (*STEP)(int)> void LoadLessonStep(Editor& editor)
{
    // Checks the step again, so performing the command by its id when there is no lesson to go to
    // does nothing.
    if (const int index = STEP(editor.builtInIndex); index >= 0)
        editor.LoadBuiltInDocument(builtInLessons, index);
}

bool IsStandalone(const Editor& editor)
{
    return editor.audioProcessor.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
}

// The standalone wrapper's holder, or null in a plug-in.
juce::StandalonePluginHolder* StandaloneHolder(const Editor& editor)
{
    // The wrapper type is checked first, so a plug-in never asks for the standalone holder.
    return IsStandalone(editor) ? juce::StandalonePluginHolder::getInstance() : nullptr;
}

// In the order getAllCommands lists them: Previous Lesson before Next Lesson.
const EDITOR_COMMAND kCommands[] = {
    {ACTION_NEW,
     "New",
     kDocumentDescription,
     'n',
     [](Editor& editor) { editor.NewScript(); },
     nullptr,
     {MENU_FILE, 0, false, nullptr}},
    {ACTION_OPEN,
     "Open...",
     kDocumentDescription,
     'o',
     [](Editor& editor) { editor.OpenScript(); },
     nullptr,
     {MENU_FILE, 1, true, nullptr}},
    {ACTION_SAVE,
     "Save",
     kDocumentDescription,
     's',
     [](Editor& editor)
     {
         // With no file path yet, Save falls back to Save As.
         if (editor.filePath.isEmpty())
             editor.SaveScriptAs();
         else
             editor.SaveScript();
     },
     nullptr,
     {MENU_FILE, 2, false, nullptr}},
    {ACTION_SAVE_AS,
     "Save as...",
     kDocumentDescription,
     0,
     [](Editor& editor) { editor.SaveScriptAs(); },
     nullptr,
     {MENU_FILE, 3, false, nullptr}},
    {ACTION_EXIT,
     "Exit...",
     "Exit application.",
     0,
     [](Editor& editor) { editor.ConfirmQuit(); },
     nullptr,
     {MENU_FILE, 4, true, IsStandalone}},
    {ACTION_ABOUT,
     "About Brambold...",
     "Information about this application / VST",
     0,
     [](Editor& editor) { editor.ShowAboutBox(); },
     nullptr,
     {MENU_FILE, 5, true, nullptr}},
    {ACTION_EXPORT_DOCUMENTATION,
     "Export documentation",
     "(FOR INTERNAL USE ONLY)",
     0,
     [](Editor&) { ExportManual(); },
     nullptr,
     {MENU_NONE, 0, false, nullptr}},
    {ACTION_RECOMPILE,
     "Recompile Script",
     "Recompile the source code. Display errors if any.",
     'r',
     [](Editor& editor) { editor.Recompile(); },
     nullptr,
     {MENU_ENGINE, 0, false, nullptr}},
    {ACTION_STOP_SOUND,
     "Stop Sound (Panic!)",
     "Stop playing all sounds.",
     'p',
     [](Editor& editor) { editor.StopSound(); },
     nullptr,
     {MENU_ENGINE, 1, false, nullptr}},
    {ACTION_RESET_ENGINE,
     "Reset the Engine",
     "Initialize the engine.",
     0,
     [](Editor& editor) { editor.audioProcessor.ResetEngine(); },
     nullptr,
     {MENU_ENGINE, 2, false, nullptr}},
    {ACTION_AUDIO_MIDI_SETTINGS,
     "Audio and MIDI Settings...",
     "Initialize the engine.",
     0,
     [](Editor& editor)
     {
         // Rechecks the holder, because the command can run by its id even when its menu item is
         // hidden.
         if (auto* holder = StandaloneHolder(editor))
             holder->showAudioSettingsDialog();
     },
     nullptr,
     {MENU_OPTIONS, 0, false,
      [](const Editor& editor) { return StandaloneHolder(editor) != nullptr; }}},
    {ACTION_LATCH_KEYS,
     "Latch On-screen Keys",
     "The voice won't stop when the mouse button is released",
     'l',
     [](Editor& editor)
     {
         // Turning the latch off leaves a held note sounding.
         editor.latchKeys = !editor.latchKeys;
         // The on-screen keyboard keeps its own copy of the flag, which must follow the editor's.
         editor.keyboard.latchKeys = editor.latchKeys;
     },
     [](const Editor& editor) { return editor.latchKeys; },
     {MENU_OPTIONS, 1, false, nullptr}},
    {ACTION_NOTE_NAMES_FROM_MIDI,
     "Enter Note Names using MIDI",
     "In this more the nute numbers are inserted in text instead of being played",
     'm',
     [](Editor& editor) { editor.audioProcessor.ToggleNoteNameEntry(); },
     [](const Editor& editor) { return editor.audioProcessor.IsNoteNameEntry(); },
     {MENU_OPTIONS, 2, false, nullptr}},
    {ACTION_PREVIOUS_LESSON,
     "Previous Lesson",
     "Previous Lesson",
     0,
     LoadLessonStep<PreviousLessonIndex>,
     nullptr,
     {MENU_TUTORIAL, 1, false, HasLessonStep<PreviousLessonIndex>}},
    {ACTION_NEXT_LESSON,
     "Next Lesson",
     "Next Lessson",
     0,
     LoadLessonStep<NextLessonIndex>,
     nullptr,
     {MENU_TUTORIAL, 0, false, HasLessonStep<NextLessonIndex>}},
};

// Lessons are listed before presets. Lesson ids end where the preset ids begin.
const DOCUMENT_LIST kDocumentLists[] = {
    {builtInLessons, ACTION_LESSON_BASE, "Lesson", MENU_TUTORIAL, true},
    {builtInPresets, ACTION_PRESET_BASE, "Preset", MENU_PRESETS, false},
};

const EDITOR_COMMAND* FindCommand(juce::CommandID id)
{
    // A linear search over the small table, where an unknown id gives null.
    for (const EDITOR_COMMAND& row : kCommands)
        if (row.id == id)
            return &row;
    return nullptr;
}

// The list that holds the id's document, with the document's index; null
// when no list does.
const DOCUMENT_LIST* FindDocument(juce::CommandID id, int& index)
{
    for (const DOCUMENT_LIST& list : kDocumentLists)
    {
        // For example, with base 200 and 3 documents, 202 gives index 2 and 203 falls through to
        // the next list.
        if (id >= list.base && id - list.base < static_cast<int>(list.documents.size()))
        {
            index = id - list.base;
            return &list;
        }
    }
    return nullptr;
}
} // namespace

juce::StringArray EditorMenuNames()
{
    return juce::StringArray(kMenuNames, MENU_COUNT);
}

// Fixed commands come first, in kCommands order, then each list's documents by index.
void ListEditorCommands(juce::Array<juce::CommandID>& commands)
{
    for (const EDITOR_COMMAND& row : kCommands)
        commands.add(row.id);
    for (const DOCUMENT_LIST& list : kDocumentLists)
        for (size_t i = 0; i < list.documents.size(); ++i)
            commands.addIfNotAlreadyThere(list.base + static_cast<juce::CommandID>(i));
}

void DescribeEditorCommand(const Editor& editor, juce::CommandID id,
                           juce::ApplicationCommandInfo& result)
{
    int index = 0;
    // Document ids are checked before the fixed commands, so a document wins any shared id.
    if (const DOCUMENT_LIST* list = FindDocument(id, index))
    {
        result.setInfo(list->documents[static_cast<size_t>(index)].title, list->description,
                       kCategory, 0);
        return;
    }
    const EDITOR_COMMAND* row = FindCommand(id);
    // An unknown id leaves result untouched.
    if (row == nullptr)
        return;
    result.setInfo(row->name, row->description, kCategory, 0);
    // The key is registered with Ctrl as the command's default keypress.
    if (row->key != 0)
        result.addDefaultKeypress(row->key, juce::ModifierKeys::ctrlModifier);
    // Only rows with a tick test set the tick, and it is read each time the info is asked for.
    if (row->ticked != nullptr)
        result.setTicked(row->ticked(editor));
}

void PerformEditorCommand(Editor& editor, juce::CommandID id)
{
    int index = 0;
    // The lookup order matches DescribeEditorCommand's, so an id performs what it describes.
    if (const DOCUMENT_LIST* list = FindDocument(id, index))
        editor.LoadBuiltInDocument(list->documents, index);
    else if (const EDITOR_COMMAND* row = FindCommand(id))
        row->perform(editor);
}

juce::PopupMenu BuildEditorMenu(Editor& editor, EDITOR_MENU menu)
{
    // Collecting pointers lets the sort leave kCommands untouched.
    std::vector<const EDITOR_COMMAND*> rows;
    for (const EDITOR_COMMAND& row : kCommands)
        if (row.place.menu == menu)
            rows.push_back(&row);
    // In the Tutorial menu, Next Lesson (order 0) comes after Previous Lesson in kCommands but
    // first in the menu.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const EDITOR_COMMAND* a, const EDITOR_COMMAND* b)
                     { return a->place.order < b->place.order; });

    // JUCE adds no separator at the top nor after another one.
    juce::PopupMenu popup;
    for (const EDITOR_COMMAND* row : rows)
    {
        // A hidden row skips its separator too.
        if (row->place.shown != nullptr && !row->place.shown(editor))
            continue;
        if (row->place.separatorBefore)
            popup.addSeparator();
        // The item's text, key and tick come from the command manager's info for the id, not from
        // the row.
        popup.addCommandItem(&editor.commandManager, row->id);
    }
    // Documents follow the menu's command rows, and a list's own separator, then each document's,
    // may precede its items.
    for (const DOCUMENT_LIST& list : kDocumentLists)
    {
        if (list.menu != menu)
            continue;
        if (list.separatorBefore)
            popup.addSeparator();
        for (size_t i = 0; i < list.documents.size(); ++i)
        {
            if (list.documents[i].separatorBefore)
                popup.addSeparator();
            popup.addCommandItem(&editor.commandManager,
                                 list.base + static_cast<juce::CommandID>(i));
        }
    }
    return popup;
}
