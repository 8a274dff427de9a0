#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

// The script editor: JUCE's code editor with the script colouring, Ctrl+wheel
// zoom, Return that keeps the indentation, and Tab that indents selections.
class CBramboldEditor : public juce::CodeEditorComponent
{
public:
    // Colours the document with the process's one script tokenizer.
    explicit CBramboldEditor(juce::CodeDocument& script);

    void mouseWheelMove(const juce::MouseEvent& event,
                        const juce::MouseWheelDetails& wheel) override;
    void handleReturnKey() override;
    void handleTabKey() override;
    bool keyPressed(const juce::KeyPress& key) override;
};
