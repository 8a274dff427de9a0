#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class QuillmoorAudioProcessorEditor;

// The editor's dialogs. Each is asynchronous; its answer runs only while the
// editor still exists, after the code editor has taken the keyboard focus back.

// A question with two buttons (empty texts give JUCE's "OK" and "Cancel");
// `onOk` runs on the first one.
void AskOkCancel(QuillmoorAudioProcessorEditor& editor, const juce::String& title,
                 const juce::String& message, const juce::String& okText,
                 const juce::String& cancelText,
                 std::function<void(QuillmoorAudioProcessorEditor&)> onOk);

// A message with one button (an empty text gives JUCE's "OK").
void ShowMessage(QuillmoorAudioProcessorEditor& editor, juce::MessageBoxIconType icon,
                 const juce::String& title, const juce::String& message,
                 const juce::String& buttonText);

// A warning with the one button "Whelp".
void ShowWarning(QuillmoorAudioProcessorEditor& editor, const juce::String& title,
                 const juce::String& message);

// A chooser of script files, kept in the editor's `fileChooser`; `onChosen`
// runs when the user picked one.
void ChooseScriptFile(QuillmoorAudioProcessorEditor& editor, const juce::String& title, int flags,
                      std::function<void(QuillmoorAudioProcessorEditor&, juce::File)> onChosen);

// The About box's text for the standalone program or the plug-in.
juce::String AboutText(bool standalone);
