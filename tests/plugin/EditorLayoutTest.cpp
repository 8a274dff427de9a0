// The editor window's fixed layout, the widths the boxes panel gives it, its
// palette and what it paints.

#include "BramboldLookAndFeel.h"
#include "BoxesComponent.h"
#include "EditorTestSupport.h"
#include "Logo.h"
#include "PixelAssertions.h"

namespace
{
// Two boxes, the second with two parameters.
const char* const kTwoParameterList = R"([{"Name":"a"},{"Name":"b","Parameters":["x","y"]}])";
// One box with five parameters, wider than the panel may grow.
const char* const kFiveParameterList = R"([{"Name":"e","Parameters":["a","b","c","d","f"]}])";

// One panel state: a list shown first, the list shown last, and the panel width they must produce.
struct PANEL_CASE
{
    const char* name;
    const char* shownBefore; // a list the panel shows first, or null
    const char* boxList;     // null: the engine is reset, so no list is left
    int panelWidth;
};

// Blending rounds a step or two differently from Colour::overlaidWith.
constexpr int kBlendTolerance = 2;

// The window background colour, the same as the palette's backgroundColourId.
const juce::Colour kBackground(0xFF3C3C3C);
// The title strip's translucent grey over the background, and its faint top line.
const juce::Colour kStrip = kBackground.overlaidWith(juce::Colour(0x40202020));
// The strip's top and bottom line colour, drawn over the strip colour.
const juce::Colour kStripEdge = kStrip.overlaidWith(juce::Colour(0x20FFFFFF));
} // namespace

class EditorPanelWidthTest : public EditorWindowTest,
                             public ::testing::WithParamInterface<PANEL_CASE>
{
};

// The code editor and console end at 1272 minus the panel width, where the viewport starts, 8
// pixels wider than the panel; with 264 the left edge is 1008 and the viewport, 272 wide, reaches
// 1280.
TEST_P(EditorPanelWidthTest, CodeEditorAndConsoleMakeRoomForThePanel)
{
    const PANEL_CASE& panel = GetParam();
    if (panel.shownBefore != nullptr)
        PublishBoxList(panel.shownBefore);
    if (panel.boxList != nullptr)
    {
        PublishBoxList(panel.boxList);
    }
    else
    {
        // After a reset and one tick no list is left, so the panel shrinks back to 0 even though a
        // list was shown first.
        processor.ResetEngine();
        Tick();
    }

    const int left = 1272 - panel.panelWidth;
    EXPECT_EQ(editor->codeEditor.getBounds(), juce::Rectangle<int>(0, 30, left, 600));
    EXPECT_EQ(editor->console.getBounds(), juce::Rectangle<int>(0, 630, left, 30));
    EXPECT_EQ(editor->boxesViewport.getBounds(),
              juce::Rectangle<int>(left, 30, panel.panelWidth + 8, 630));
    // Nothing else moves.
    EXPECT_EQ(editor->getBounds(), juce::Rectangle<int>(0, 0, 1280, 720));
    EXPECT_EQ(editor->menuBar.getBounds(), juce::Rectangle<int>(0, 2, 420, 26));
    // The drag strip spans 1920 pixels, past the 1280-pixel window.
    EXPECT_EQ(editor->windowDragger.getBounds(), juce::Rectangle<int>(0, 0, 1920, 30));
    EXPECT_EQ(editor->keyboard.getBounds(), juce::Rectangle<int>(0, 660, 1280, 60));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditorPanelWidthTest,
    ::testing::Values(PANEL_CASE{"ResetLeavesAnEightPixelStrip", kTwoParameterList, nullptr, 0},
                      PANEL_CASE{"TwoParametersGive264", nullptr, kTwoParameterList, 264},
                      PANEL_CASE{"WiderRowsAreCutTo320", nullptr, kFiveParameterList, 320}),
    CaseName());

TEST_F(EditorWindowTest, OpensWithAnEmptyPanelStripAndTheKeyboardAcrossTheWindow)
{
    // With no box list yet, the viewport is only the 8-pixel strip at x 1272.
    EXPECT_EQ(editor->codeEditor.getBounds(), juce::Rectangle<int>(0, 30, 1272, 600));
    EXPECT_EQ(editor->boxesViewport.getBounds(), juce::Rectangle<int>(1272, 30, 8, 630));
    // A click on the menus reaches the menu bar, anywhere else in the top
    // 30 pixels the title strip.
    editor->setVisible(true);
    EXPECT_EQ(editor->getComponentAt(10, 10), &editor->menuBar);
    EXPECT_EQ(editor->getComponentAt(600, 10), &editor->windowDragger);
    EXPECT_EQ(editor->getComponentAt(1200, 10), &editor->windowDragger);
    // The 75 white keys of all 128 notes fill the 1280 pixels.
    EXPECT_NEAR(editor->keyboard.getTotalKeyboardWidth(), 1280.0f, 0.1f);
    EXPECT_EQ(editor->keyboard.getRangeStart(), 0);
    EXPECT_EQ(editor->keyboard.getRangeEnd(), 127);
    EXPECT_EQ(editor->boxesViewport.getViewedComponent(),
              static_cast<juce::Component*>(editor->boxesPanel.get()));
}

// The palette lives on the shared look-and-feel, which the editor uses and which is not the
// default one.
TEST_F(EditorWindowTest, PaletteIsSetOnTheSharedLookAndFeel)
{
    struct PALETTE_CASE
    {
        int colourId;
        juce::uint32 argb;
    };
    const PALETTE_CASE palette[] = {
        {juce::ResizableWindow::backgroundColourId, 0xFF3C3C3C},
        {juce::PopupMenu::backgroundColourId, 0xFF3C3C3C},
        {juce::PopupMenu::headerTextColourId, 0xFFFF3C3C},
        {juce::TextEditor::backgroundColourId, 0xFF3C3C3C},
        {juce::TextEditor::outlineColourId, 0xFF3C3C3C},
        {juce::TextEditor::focusedOutlineColourId, 0xFF3C3C3C},
        {juce::CodeEditorComponent::backgroundColourId, 0xFF282828},
        {juce::CodeEditorComponent::lineNumberBackgroundId, 0xFF141414},
        {juce::CodeEditorComponent::lineNumberTextId, 0xFF3C3C3C},
        {juce::ScrollBar::trackColourId, 0xFF787878},
        {juce::ScrollBar::thumbColourId, 0xFF787878},
        {juce::TextButton::buttonColourId, 0xFF3C3C3C},
    };
    EXPECT_EQ(&editor->getLookAndFeel(), &sharedLookAndFeel());
    EXPECT_NE(&juce::LookAndFeel::getDefaultLookAndFeel(), &sharedLookAndFeel());
    for (const PALETTE_CASE& entry : palette)
        EXPECT_EQ(sharedLookAndFeel().findColour(entry.colourId).getARGB(), entry.argb)
            << "colour id 0x" << std::hex << entry.colourId;
}

TEST_F(EditorWindowTest, SnapshotShowsTitleStripCodeAreaAndLogo)
{
    const juce::Image image = Snapshot();

    // At x 1000 the strip's middle row is plain strip colour; rows 0 and 29 carry the edge line.
    EXPECT_TRUE(ColourNear(image.getPixelAt(1000, 15), kStrip, kBlendTolerance));
    EXPECT_TRUE(ColourNear(image.getPixelAt(1000, 0), kStripEdge, kBlendTolerance));
    EXPECT_TRUE(ColourNear(image.getPixelAt(1000, 29), kStripEdge, kBlendTolerance));
    // x 3 falls in the line-number gutter, x 700 in the text area and x 1275 in the empty 8-pixel
    // panel strip.
    EXPECT_TRUE(
        ColourNear(image.getPixelAt(3, 500), juce::Colour(0xFF141414), kBlendTolerance)); // gutter
    EXPECT_TRUE(ColourNear(image.getPixelAt(700, 500), juce::Colour(0xFF282828), kBlendTolerance));
    EXPECT_TRUE(
        ColourNear(image.getPixelAt(1275, 500), kBackground, kBlendTolerance)); // empty panel strip

    // The logo lies unscaled at (1137, 0), under the strip.
    const juce::Image logo = juce::ImageFileFormat::loadFrom(logoPng, logoPngSize);
    ASSERT_EQ(logo.getBounds(), juce::Rectangle<int>(0, 0, 127, 30));
    int opaquePixels = 0;
    // Rows 1 to 28 only, since rows 0 and 29 carry the strip's edge line; only fully opaque logo
    // pixels are compared, each seen through the strip's translucent grey.
    for (int y = 1; y < 29; ++y)
        for (int x = 0; x < 127; ++x)
        {
            const juce::Colour pixel = logo.getPixelAt(x, y);
            if (pixel.getAlpha() != 255)
                continue;
            ++opaquePixels;
            ASSERT_TRUE(ColourNear(image.getPixelAt(1137 + x, y),
                                   pixel.overlaidWith(juce::Colour(0x40202020)), kBlendTolerance))
                << "logo pixel " << x << ", " << y;
        }
    EXPECT_GT(opaquePixels, 0);
    // x 1136 lies just left of the logo and x 1264, 1137 + 127, just past it, so both show plain
    // strip.
    EXPECT_TRUE(ColourNear(image.getPixelAt(1136, 15), kStrip, kBlendTolerance));
    EXPECT_TRUE(ColourNear(image.getPixelAt(1264, 15), kStrip, kBlendTolerance));
}
