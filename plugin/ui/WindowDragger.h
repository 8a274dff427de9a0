#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class QuillmoorAudioProcessorEditor;

// The title strip across the top of the editor: shows the document's name and
// moves the outermost window, which in the standalone program has no frame of
// its own to drag.
class CWindowDragger : public juce::Component
{
public:
    explicit CWindowDragger(QuillmoorAudioProcessorEditor& owner);
    ~CWindowDragger() override;

    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

    bool dragging = false;
    juce::Point<int> windowStart;
    juce::Point<int> mouseStart;
    QuillmoorAudioProcessorEditor* editor;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CWindowDragger)
};
