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

// An editor opened on a processor of the given wrapper type.
class EditorTest : public ::testing::Test
{
protected:
    explicit EditorTest(
        juce::AudioProcessor::WrapperType type = juce::AudioProcessor::wrapperType_Undefined);
    ~EditorTest() override;

    // Through the command manager, as a menu item does.
    void Invoke(juce::CommandID id);
    // Through the editor's key mappings, as a key does.
    void PressCtrl(char key);
    std::vector<std::string> Menu(int index) { return MenuLines(*editor, index); }
    DOCUMENT_STATE State() const;
    // Types at the caret, as the user does: the document then has changed.
    void Type(const juce::String& text);

    std::unique_ptr<QuillmoorAudioProcessor> processor;
    std::unique_ptr<CHostedEditor> hosted;
    QuillmoorAudioProcessorEditor* editor;
};
