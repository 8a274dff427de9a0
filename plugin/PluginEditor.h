#pragma once

#include "BramboldEditor.h"
#include "BramboldKeyboard.h"
#include "WindowDragger.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QuillmoorAudioProcessor;
class CBoxesComponent;
struct BUILT_IN_DOCUMENT;

// The one window of the program and the plug-in's view: menu bar, script
// editor, console, boxes panel, on-screen keyboard and title strip at a fixed
// 1280 x 720 layout. It owns the document state that the commands and dialogs
// work on, and turns what the audio side marks in the processor into repaints
// and panel rebuilds on a 100 ms timer.
class QuillmoorAudioProcessorEditor : public juce::AudioProcessorEditor,
                                      public juce::ApplicationCommandTarget,
                                      public juce::MenuBarModel,
                                      public juce::Timer
{
public:
    explicit QuillmoorAudioProcessorEditor(QuillmoorAudioProcessor& owner);
    ~QuillmoorAudioProcessorEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    // Shows the processor's status text; the id is ignored.
    void handleCommandMessage(int commandId) override;

    // Ends the chain of command targets.
    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    // Commands and menus, from the table in EditorCommands.cpp.
    void getAllCommands(juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform(const InvocationInfo& info) override;
    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex(int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected(int menuItemID, int topLevelMenuIndex) override;

    void timerCallback() override;

    // Lays the window out for a boxes panel `width` pixels wide.
    void SetBoxesPanelWidth(int width);
    void UpdateFromProcessor();
    void InsertTextAtCaret(const juce::String& text);
    // Types the note's name and a space at the caret.
    void InsertNoteName(int note);
    void QueueBoxTrigger(const juce::String& boxName,
                         const std::vector<std::pair<juce::String, juce::String>>& parameters,
                         int note, double velocity);
    // Gives the keyboard focus to the code editor, when it is on the screen:
    // at the first tick, and whenever a dialog of the editor closes.
    void FocusCodeEditor();
    // Replaces the whole document with a loaded text (the processor's script,
    // a file, a lesson): one that Undo cannot take back to what stood before.
    void LoadDocumentText(const juce::String& text);

    // Script documents and dialogs.
    void NewScript();
    void ResetToNewFile();
    void OpenScript();
    void SaveScript();
    void SaveScriptAs();
    void LoadBuiltInDocument(const std::vector<BUILT_IN_DOCUMENT>& list, int index);
    void ConfirmQuit();
    void ShowAboutBox();
    void Recompile();
    void StopSound();
    // The steps after a file was chosen: load it, or name the document after
    // it and save there.
    void OpenScriptFile(const juce::File& file);
    void SaveScriptTo(const juce::File& file);

    // Declaration order matters to the destructor.
    juce::String documentLabel;
    QuillmoorAudioProcessor& audioProcessor;
    juce::CodeDocument codeDocument;
    juce::TextEditor console;
    juce::MenuBarComponent menuBar;
    juce::ApplicationCommandManager commandManager;
    juce::Image logo;
    CWindowDragger windowDragger;
    CBramboldEditor codeEditor;
    juce::Viewport boxesViewport;
    std::unique_ptr<CBoxesComponent> boxesPanel;
    bool reloadDocument = true;
    bool latchKeys = false;
    bool focusGiven = false;
    bool builtInDocument = false;
    int32_t recompileCountdown = 0;
    int32_t builtInIndex = -1;
    juce::CriticalSection lock;
    juce::String filePath;
    CBramboldKeyboard keyboard;
    // The open or save chooser, kept until its asynchronous answer arrives.
    std::unique_ptr<juce::FileChooser> fileChooser;

private:
    void LoadProcessorScript();
    // Runs `proceed` at once when the document is unchanged since its save
    // point, or after an OK to the question otherwise.
    void AskToDiscardChanges(const juce::String& title, const juce::String& message,
                             std::function<void(QuillmoorAudioProcessorEditor&)> proceed);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QuillmoorAudioProcessorEditor)
};
