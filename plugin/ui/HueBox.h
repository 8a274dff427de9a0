#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A box's play button in the boxes panel: a translucent square in the box's
// colour with a white play symbol. Its button text is the box name.
class CHueBox : public juce::DrawableButton
{
public:
    explicit CHueBox(float boxHue);
    ~CHueBox() override;

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

    float hue;
    bool mouseOver = false;
    bool pressed = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CHueBox)
};
