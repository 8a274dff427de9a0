/*
 * Keeps JUCE's dark look but paints nothing behind the menu bar, sizes the menu text from the
 * bar's height, and hands out one instance that is shared by all.
 */
#include "BramboldLookAndFeel.h"

void CBramboldLookAndFeel::drawMenuBarBackground(juce::Graphics&, int, int, bool,
                                                 juce::MenuBarComponent&)
{
    // Flat: the title strip and the window's background show through.
}

juce::Font CBramboldLookAndFeel::getMenuBarFont(juce::MenuBarComponent& menuBar, int,
                                                const juce::String&)
{
    // A 24-pixel bar gets a 12-point font.
    return juce::Font(static_cast<float>(menuBar.getHeight()) * 0.5f);
}

CBramboldLookAndFeel& sharedLookAndFeel()
{
    static CBramboldLookAndFeel lookAndFeel;
    return lookAndFeel;
}
