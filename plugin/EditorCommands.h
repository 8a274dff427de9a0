#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class QuillmoorAudioProcessorEditor;

// Ids of the editor's application commands: every menu item and key action.
// Lesson i is ACTION_LESSON_BASE + i, preset i ACTION_PRESET_BASE + i.
enum EDITOR_ACTION : juce::CommandID
{
    ACTION_NEW = 0x2000,
    ACTION_OPEN = 0x2001,
    ACTION_SAVE = 0x2002,
    ACTION_SAVE_AS = 0x2003,
    ACTION_EXIT = 0x2004,
    ACTION_ABOUT = 0x2005,
    ACTION_EXPORT_DOCUMENTATION = 0x2006,
    ACTION_RECOMPILE = 0x2010,
    ACTION_STOP_SOUND = 0x2011,
    ACTION_RESET_ENGINE = 0x2012,
    ACTION_AUDIO_MIDI_SETTINGS = 0x2020,
    ACTION_LATCH_KEYS = 0x2021,
    ACTION_NOTE_NAMES_FROM_MIDI = 0x2022,
    ACTION_NEXT_LESSON = 0x20FE,
    ACTION_PREVIOUS_LESSON = 0x20FF,
    ACTION_LESSON_BASE = 0x2100,
    ACTION_PRESET_BASE = 0x2200,
};

// The editor's menus, in the menu bar's order.
enum EDITOR_MENU
{
    MENU_FILE,
    MENU_ENGINE,
    MENU_OPTIONS,
    MENU_PRESETS,
    MENU_TUTORIAL,
    MENU_COUNT,
    MENU_NONE = MENU_COUNT, // a command that only a key or a call reaches
};

// The menu bar's names, indexed by EDITOR_MENU.
juce::StringArray EditorMenuNames();
// Every command id, in registration order: the rows, the lessons, the presets.
void ListEditorCommands(juce::Array<juce::CommandID>& commands);
// Leaves `result` untouched for an id that names no command.
void DescribeEditorCommand(const QuillmoorAudioProcessorEditor& editor, juce::CommandID id,
                           juce::ApplicationCommandInfo& result);
// Does nothing for an id that names no command.
void PerformEditorCommand(QuillmoorAudioProcessorEditor& editor, juce::CommandID id);
juce::PopupMenu BuildEditorMenu(QuillmoorAudioProcessorEditor& editor, EDITOR_MENU menu);
