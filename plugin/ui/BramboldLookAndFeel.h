#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// JUCE's dark scheme with a menu bar that draws no background of its own and
// uses a smaller font. Editors set it on themselves; it is never made JUCE's
// default, so alert and dialog windows keep JUCE's own look.
class CBramboldLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawMenuBarBackground(juce::Graphics& g, int width, int height, bool isMouseOverBar,
                               juce::MenuBarComponent& menuBar) override;
    juce::Font getMenuBarFont(juce::MenuBarComponent& menuBar, int itemIndex,
                              const juce::String& itemText) override;
};

// The one look and feel of the process, shared by every editor, so a palette
// set on it holds for all of them. Made on first use rather than as a plain
// global: JUCE's colour constants may not be initialised yet while other
// files' globals are constructed.
CBramboldLookAndFeel& sharedLookAndFeel();
