#include "EditorCommands.h"

#include "BuiltInDocuments.h"
#include "ManualExport.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace
{
const char* const kCategory = "General";
const char* const kDocumentDescription =
    "Stop playing anything, initialize the engine, and delete the source code.";

struct COMMAND_ROW
{
    juce::CommandID id;
    const char* name;
    const char* description;
    char key; // with Ctrl; 0 for none
};

// In the order getAllCommands lists them: Previous Lesson before Next Lesson.
const COMMAND_ROW kCommands[] = {
    {ACTION_NEW, "New", kDocumentDescription, 'n'},
    {ACTION_OPEN, "Open...", kDocumentDescription, 'o'},
    {ACTION_SAVE, "Save", kDocumentDescription, 's'},
    {ACTION_SAVE_AS, "Save as...", kDocumentDescription, 0},
    {ACTION_EXIT, "Exit...", "Exit application.", 0},
    {ACTION_ABOUT, "About Brambold...", "Information about this application / VST", 0},
    {ACTION_EXPORT_DOCUMENTATION, "Export documentation", "(FOR INTERNAL USE ONLY)", 0},
    {ACTION_RECOMPILE, "Recompile Script", "Recompile the source code. Display errors if any.",
     'r'},
    {ACTION_STOP_SOUND, "Stop Sound (Panic!)", "Stop playing all sounds.", 'p'},
    {ACTION_RESET_ENGINE, "Reset the Engine", "Initialize the engine.", 0},
    {ACTION_AUDIO_MIDI_SETTINGS, "Audio and MIDI Settings...", "Initialize the engine.", 0},
    {ACTION_LATCH_KEYS, "Latch On-screen Keys",
     "The voice won't stop when the mouse button is released", 'l'},
    {ACTION_NOTE_NAMES_FROM_MIDI, "Enter Note Names using MIDI",
     "In this more the nute numbers are inserted in text instead of being played", 'm'},
    {ACTION_PREVIOUS_LESSON, "Previous Lesson", "Previous Lesson", 0},
    {ACTION_NEXT_LESSON, "Next Lesson", "Next Lessson", 0},
};

// Lesson ids end where the preset ids begin.
constexpr juce::CommandID kLastLessonId = ACTION_PRESET_BASE - 1;

int LessonCount()
{
    return static_cast<int>(builtInLessons.size());
}

// Next and Previous count the last loaded entry as a lesson, even a preset;
// -1 when the step names no lesson.
int NextLessonIndex(int builtInIndex)
{
    return builtInIndex >= 0 && builtInIndex < LessonCount() - 1 ? builtInIndex + 1 : -1;
}

int PreviousLessonIndex(int builtInIndex)
{
    // After a late preset the index lies past the lessons.
    return builtInIndex >= 1 && builtInIndex <= LessonCount() ? builtInIndex - 1 : -1;
}

bool IsStandalone(const juce::AudioProcessor& processor)
{
    return processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
}

// The standalone wrapper's holder, or null in a plug-in.
juce::StandalonePluginHolder* StandaloneHolder(const juce::AudioProcessor& processor)
{
    return IsStandalone(processor) ? juce::StandalonePluginHolder::getInstance() : nullptr;
}

void AddDocumentItems(juce::PopupMenu& menu, juce::ApplicationCommandManager& commands,
                      const std::vector<BUILT_IN_DOCUMENT>& list, juce::CommandID base)
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (list[i].separatorBefore)
            menu.addSeparator();
        menu.addCommandItem(&commands, base + static_cast<juce::CommandID>(i));
    }
}
} // namespace

void QuillmoorAudioProcessorEditor::getAllCommands(juce::Array<juce::CommandID>& commands)
{
    for (const COMMAND_ROW& row : kCommands)
        commands.add(row.id);
    for (size_t i = 0; i < builtInLessons.size(); ++i)
        commands.addIfNotAlreadyThere(ACTION_LESSON_BASE + static_cast<juce::CommandID>(i));
    for (size_t i = 0; i < builtInPresets.size(); ++i)
        commands.addIfNotAlreadyThere(ACTION_PRESET_BASE + static_cast<juce::CommandID>(i));
}

void QuillmoorAudioProcessorEditor::getCommandInfo(juce::CommandID commandID,
                                                   juce::ApplicationCommandInfo& result)
{
    if (commandID >= ACTION_PRESET_BASE)
    {
        const size_t index = static_cast<size_t>(commandID - ACTION_PRESET_BASE);
        if (index < builtInPresets.size())
            result.setInfo(builtInPresets[index].title, "Preset", kCategory, 0);
        return;
    }
    if (commandID >= ACTION_LESSON_BASE && commandID <= kLastLessonId)
    {
        const size_t index = static_cast<size_t>(commandID - ACTION_LESSON_BASE);
        if (index < builtInLessons.size())
            result.setInfo(builtInLessons[index].title, "Lesson", kCategory, 0);
        return;
    }
    for (const COMMAND_ROW& row : kCommands)
    {
        if (row.id != commandID)
            continue;
        result.setInfo(row.name, row.description, kCategory, 0);
        if (row.key != 0)
            result.addDefaultKeypress(row.key, juce::ModifierKeys::ctrlModifier);
        if (commandID == ACTION_LATCH_KEYS)
            result.setTicked(latchKeys);
        else if (commandID == ACTION_NOTE_NAMES_FROM_MIDI)
            result.setTicked(audioProcessor.noteNameEntry.load());
        return;
    }
}

bool QuillmoorAudioProcessorEditor::perform(const InvocationInfo& info)
{
    const juce::CommandID id = info.commandID;
    if (id >= ACTION_PRESET_BASE)
    {
        const size_t index = static_cast<size_t>(id - ACTION_PRESET_BASE);
        if (index < builtInPresets.size())
            LoadBuiltInDocument(builtInPresets, static_cast<int>(index));
        return true;
    }
    if (id >= ACTION_LESSON_BASE && id <= kLastLessonId)
    {
        const size_t index = static_cast<size_t>(id - ACTION_LESSON_BASE);
        if (index < builtInLessons.size())
            LoadBuiltInDocument(builtInLessons, static_cast<int>(index));
        return true;
    }

    switch (id)
    {
    case ACTION_NEW:
        NewScript();
        break;
    case ACTION_OPEN:
        OpenScript();
        break;
    case ACTION_SAVE:
        if (filePath.isEmpty())
            SaveScriptAs();
        else
            SaveScript();
        break;
    case ACTION_SAVE_AS:
        SaveScriptAs();
        break;
    case ACTION_EXIT:
        ConfirmQuit();
        break;
    case ACTION_ABOUT:
        ShowAboutBox();
        break;
    case ACTION_EXPORT_DOCUMENTATION:
        ExportManual();
        break;
    case ACTION_RECOMPILE:
        Recompile();
        break;
    case ACTION_STOP_SOUND:
        StopSound();
        break;
    case ACTION_RESET_ENGINE:
        audioProcessor.ResetEngine();
        break;
    case ACTION_AUDIO_MIDI_SETTINGS:
        if (auto* holder = StandaloneHolder(audioProcessor))
            holder->showAudioSettingsDialog();
        break;
    case ACTION_LATCH_KEYS:
        // Turning the latch off leaves a held note sounding.
        latchKeys = !latchKeys;
        keyboard.latchKeys = latchKeys;
        break;
    case ACTION_NOTE_NAMES_FROM_MIDI:
        audioProcessor.noteNameEntry.store(!audioProcessor.noteNameEntry.load());
        break;
    case ACTION_NEXT_LESSON:
        if (const int next = NextLessonIndex(builtInIndex); next >= 0)
            LoadBuiltInDocument(builtInLessons, next);
        break;
    case ACTION_PREVIOUS_LESSON:
        if (const int previous = PreviousLessonIndex(builtInIndex); previous >= 0)
            LoadBuiltInDocument(builtInLessons, previous);
        break;
    default:
        break;
    }
    return true;
}

juce::StringArray QuillmoorAudioProcessorEditor::getMenuBarNames()
{
    return {"File", "Engine", "Options", "Presets", "Tutorial"};
}

juce::PopupMenu QuillmoorAudioProcessorEditor::getMenuForIndex(int topLevelMenuIndex,
                                                               const juce::String&)
{
    juce::PopupMenu menu;
    const auto add = [&](juce::CommandID id) { menu.addCommandItem(&commandManager, id); };
    switch (topLevelMenuIndex)
    {
    case 0:
        add(ACTION_NEW);
        menu.addSeparator();
        add(ACTION_OPEN);
        add(ACTION_SAVE);
        add(ACTION_SAVE_AS);
        if (IsStandalone(audioProcessor))
        {
            menu.addSeparator();
            add(ACTION_EXIT);
        }
        menu.addSeparator();
        add(ACTION_ABOUT);
        break;
    case 1:
        add(ACTION_RECOMPILE);
        add(ACTION_STOP_SOUND);
        add(ACTION_RESET_ENGINE);
        break;
    case 2:
        if (StandaloneHolder(audioProcessor) != nullptr)
            add(ACTION_AUDIO_MIDI_SETTINGS);
        add(ACTION_LATCH_KEYS);
        add(ACTION_NOTE_NAMES_FROM_MIDI);
        break;
    case 3:
        AddDocumentItems(menu, commandManager, builtInPresets, ACTION_PRESET_BASE);
        break;
    case 4:
    {
        const bool next = NextLessonIndex(builtInIndex) >= 0;
        const bool previous = PreviousLessonIndex(builtInIndex) >= 0;
        if (next)
            add(ACTION_NEXT_LESSON);
        if (previous)
            add(ACTION_PREVIOUS_LESSON);
        if (next || previous)
            menu.addSeparator();
        AddDocumentItems(menu, commandManager, builtInLessons, ACTION_LESSON_BASE);
        break;
    }
    default:
        break;
    }
    return menu;
}

void QuillmoorAudioProcessorEditor::menuItemSelected(int, int)
{
    // Every item is a command item: its choice reaches perform.
}
