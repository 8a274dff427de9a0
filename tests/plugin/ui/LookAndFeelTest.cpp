// The shared look and feel: a flat menu bar with a half-height font, and
// JUCE's dark scheme for everything else.

#include "BramboldLookAndFeel.h"
#include "PluginEditor.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// A model with two titles and empty menus, which is just enough for a MenuBarComponent to lay out
// title entries.
class CMenus : public juce::MenuBarModel
{
public:
    juce::StringArray getMenuBarNames() override { return {"File", "Help"}; }
    juce::PopupMenu getMenuForIndex(int, const juce::String&) override { return {}; }
    void menuItemSelected(int, int) override {}
};
} // namespace

// The bar is 26 pixels tall, so a half-height font is 13.
TEST(LookAndFeel, MenuBarDrawsNoBackgroundAndHalfHeightText)
{
    CMenus menus;
    juce::MenuBarComponent menuBar(&menus);
    menuBar.setLookAndFeel(&sharedLookAndFeel());
    menuBar.setBounds(0, 0, 420, 26);
    EXPECT_FLOAT_EQ(sharedLookAndFeel().getMenuBarFont(menuBar, 0, "File").getHeight(), 13.0f);

    // The image is filled with this colour before the bar paints. Any pixel the bar leaves alone
    // keeps it, which is how the test shows that no background was drawn.
    const juce::Colour behind(0xFF102030);
    juce::Image image(juce::Image::ARGB, 420, 26, true);
    {
        juce::Graphics g(image);
        g.fillAll(behind);
        menuBar.paintEntireComponent(g, false);
    }
    // Beyond the last title nothing is drawn at all.
    for (int y = 0; y < 26; y += 5)
        EXPECT_EQ(image.getPixelAt(400, y), behind) << "row " << y;
    // Detaches the shared look and feel before the menu bar is destroyed at the end of the scope.
    menuBar.setLookAndFeel(nullptr);
}

TEST(LookAndFeel, OtherColoursAreJucesDarkScheme)
{
    // A default LookAndFeel_V4 serves as the reference for JUCE's dark scheme.
    const juce::LookAndFeel_V4 dark;
    for (const int id : std::initializer_list<int>{
             juce::ResizableWindow::backgroundColourId, juce::TextButton::buttonColourId,
             juce::PopupMenu::highlightedBackgroundColourId, juce::AlertWindow::backgroundColourId})
    {
        // Each id is compared against a freshly made CBramboldLookAndFeel. On failure the id is
        // printed in hex.
        EXPECT_EQ(CBramboldLookAndFeel().findColour(id), dark.findColour(id)) << std::hex << id;
    }
}

// The editor's menu bar must use the shared instance, while the process-wide default look and feel
// must still be a different object.
TEST(LookAndFeel, EditorsWearTheSharedOneWhileJucesDefaultStays)
{
    QuillmoorAudioProcessor processor;
    CHostedEditor first(processor);
    auto& editor = dynamic_cast<QuillmoorAudioProcessorEditor&>(*first.Get());
    EXPECT_EQ(&editor.menuBar.getLookAndFeel(), &sharedLookAndFeel());
    EXPECT_NE(&juce::LookAndFeel::getDefaultLookAndFeel(), &sharedLookAndFeel());
}
