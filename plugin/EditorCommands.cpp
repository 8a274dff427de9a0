#include "PluginEditor.h"

// The editor registers no commands yet and its menus are empty.

void QuillmoorAudioProcessorEditor::getAllCommands(juce::Array<juce::CommandID>&) {}

void QuillmoorAudioProcessorEditor::getCommandInfo(juce::CommandID, juce::ApplicationCommandInfo&)
{
}

bool QuillmoorAudioProcessorEditor::perform(const InvocationInfo&)
{
    return true;
}

juce::StringArray QuillmoorAudioProcessorEditor::getMenuBarNames()
{
    return {"File", "Engine", "Options", "Presets", "Tutorial"};
}

juce::PopupMenu QuillmoorAudioProcessorEditor::getMenuForIndex(int, const juce::String&)
{
    return {};
}

void QuillmoorAudioProcessorEditor::menuItemSelected(int, int) {}
