#pragma once

#include "PluginEditor.h"
#include "ProcessorTestSupport.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

// The editor's document state, compared as a whole.
struct DOCUMENT_STATE
{
    std::string text;
    bool changed = false;
    std::string label;
    std::string filePath;
    bool builtInDocument = false;
    int builtInIndex = -1;
    int recompileCountdown = 0;

    bool operator==(const DOCUMENT_STATE& other) const;
};
void PrintTo(const DOCUMENT_STATE& state, std::ostream* out);

// The editor's menu of that index as lines: "---" for a separator, otherwise
// the item's text, " [x]" when ticked and its keys in parentheses.
std::vector<std::string> MenuLines(QuillmoorAudioProcessorEditor& editor, int index);

// How a test's editor is opened.
enum EDITOR_OPENING
{
    // As a host opens it, with its first paint still to come.
    AS_A_HOST_OPENS_IT,
    // Off the screen, taking commands: it is the first command target, its
    // document holds the processor's empty script, its first tick's focus
    // grab is done, and its timer is stopped.
    READY_FOR_COMMANDS,
};

// An editor opened on a test processor of the given wrapper type. Its timer
// never fires by itself (no test runs the message loop): tests call Tick.
class EditorTest : public ProcessorTest
{
protected:
    explicit EditorTest(
        juce::AudioProcessor::WrapperType type = juce::AudioProcessor::wrapperType_Undefined,
        EDITOR_OPENING opening = READY_FOR_COMMANDS);
    ~EditorTest() override;

    // Through the command manager, as a menu item does.
    void Invoke(juce::CommandID id);
    // Through the editor's key mappings, as a key does.
    void PressCtrl(char key);
    std::vector<std::string> Menu(int index) { return MenuLines(*editor, index); }
    DOCUMENT_STATE State() const;
    // Types at the caret, as the user does: the document then has changed.
    void Type(const juce::String& text);
    void Tick(int count = 1);
    // Hands the editor a box list as a block does after a compile, then ticks.
    void PublishBoxList(const juce::String& boxList);
    juce::Image Snapshot() const;
    juce::String DocumentText() const { return editor->codeDocument.getAllContent(); }

    CHostedEditor hosted;
    QuillmoorAudioProcessorEditor* editor;
};

// The editor as a host opens it.
class EditorWindowTest : public EditorTest
{
protected:
    EditorWindowTest() : EditorTest(juce::AudioProcessor::wrapperType_Undefined, AS_A_HOST_OPENS_IT)
    {
    }
};
