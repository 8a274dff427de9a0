// The title strip: what it paints, and how dragging it moves the outermost
// window.

#include "PluginEditor.h"
#include "ProcessorTestSupport.h"

#include <algorithm>
#include <cstdlib>

namespace
{
// Each of the four channels, alpha included, may differ by up to 3.
bool Near(juce::Colour actual, juce::Colour expected)
{
    constexpr int tolerance = 3;
    return std::abs(actual.getAlpha() - expected.getAlpha()) <= tolerance &&
           std::abs(actual.getRed() - expected.getRed()) <= tolerance &&
           std::abs(actual.getGreen() - expected.getGreen()) <= tolerance &&
           std::abs(actual.getBlue() - expected.getBlue()) <= tolerance;
}

// Text pixels: white drawn over the strip's dark grey.
bool IsText(juce::Colour pixel)
{
    // The strip's band is a dark grey, so a red channel above 0x90 only comes from the white text.
    return pixel.getRed() > 0x90;
}

// The box around the title's text pixels (rows 2 to 27, inside the edges).
juce::Rectangle<int> TextBounds(const juce::Image& strip)
{
    // Starts empty. The first text pixel becomes a 1 by 1 box, and every later one is joined to
    // it.
    juce::Rectangle<int> bounds;
    for (int y = 2; y < 28; ++y)
        for (int x = 0; x < strip.getWidth(); ++x)
            if (IsText(strip.getPixelAt(x, y)))
                bounds = bounds.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1)
                                          : bounds.getUnion({x, y, 1, 1});
    return bounds;
}

// Rows with text pixels in columns first..last.
int TextRowsIn(const juce::Image& strip, int first, int last)
{
    // Counts the rows from 2 to 27 that have a text pixel anywhere between columns first and last,
    // both included.
    int rows = 0;
    for (int y = 2; y < 28; ++y)
    {
        bool lit = false;
        for (int x = first; x <= last; ++x)
            lit = lit || IsText(strip.getPixelAt(x, y));
        rows += lit ? 1 : 0;
    }
    return rows;
}

class WindowDraggerTest : public ::testing::Test
{
protected:
    // The snapshot paints the strip afresh, so the label assigned just before it is what gets
    // drawn.
    juce::Image Snapshot(const juce::String& label)
    {
        editor.documentLabel = label;
        return strip.createComponentSnapshot(strip.getLocalBounds());
    }

    // These members are built in the order they are declared: the host needs the processor, and
    // the editor and strip references need the hosted editor.
    QuillmoorAudioProcessor processor;
    CHostedEditor hosted{processor};
    QuillmoorAudioProcessorEditor& editor =
        dynamic_cast<QuillmoorAudioProcessorEditor&>(*hosted.Get());
    CWindowDragger& strip = editor.windowDragger;
};
} // namespace

TEST_F(WindowDraggerTest, PaintsTranslucentBandWithFaintEdgesOverTheEditorsWidthOnly)
{
    // The strip spans 1920 pixels, while the band and title follow the editor's 1280-pixel width.
    ASSERT_EQ(strip.getBounds(), juce::Rectangle<int>(0, 0, 1920, 30));
    const juce::Image image = Snapshot("");
    const juce::Colour band(0x40202020);
    // An edge pixel is expected to be the band with a faint white laid over it, in the first and
    // last rows. The rows between them are band only.
    const juce::Colour edge = band.overlaidWith(juce::Colour(0x20FFFFFF));
    for (const int x : {0, 300, 1279})
    {
        SCOPED_TRACE(x);
        EXPECT_PRED2(Near, image.getPixelAt(x, 0), edge);
        EXPECT_PRED2(Near, image.getPixelAt(x, 1), band);
        EXPECT_PRED2(Near, image.getPixelAt(x, 15), band);
        EXPECT_PRED2(Near, image.getPixelAt(x, 28), band);
        EXPECT_PRED2(Near, image.getPixelAt(x, 29), edge);
    }
    // Past the editor's width the strip paints nothing, so alpha stays 0.
    for (const int x : {1280, 1919})
        EXPECT_EQ(image.getPixelAt(x, 15).getAlpha(), 0) << x;
}

TEST_F(WindowDraggerTest, TitleIsWhiteAndCentredOnTheEditor)
{
    const juce::Image image = Snapshot("<new file>");
    const auto text = TextBounds(image);
    ASSERT_FALSE(text.isEmpty());
    // The centre is checked against 640, half the editor's width and not half the strip's 1920.
    EXPECT_NEAR(text.getCentreX(), 640, 3);
    EXPECT_NEAR(text.getCentreY(), 15, 3);
    // A short label must stay narrow, which shows the text is not stretched across the band.
    EXPECT_LT(text.getWidth(), 200);

    int white = 0;
    for (int x = text.getX(); x < text.getRight(); ++x)
        for (int y = text.getY(); y < text.getBottom(); ++y)
            white += Near(image.getPixelAt(x, y), juce::Colours::white) ? 1 : 0;
    EXPECT_GT(white, 0);
}

TEST_F(WindowDraggerTest, LongTitleIsCentredAndEndsInAnEllipsis)
{
    // 300 H's are far wider than 1280 pixels, so the title has to be cut short.
    const juce::Image image = Snapshot(juce::String::repeatedString("H", 300));
    const auto text = TextBounds(image);
    ASSERT_FALSE(text.isEmpty());
    EXPECT_GE(text.getX(), 0);
    EXPECT_LE(text.getRight(), 1280);
    // The left margin must equal the right margin within 3 pixels, so the cut text is still
    // centred.
    EXPECT_NEAR(text.getX(), 1280 - text.getRight(), 3);
    // Dots sit on the baseline; an H would fill the whole letter height.
    EXPECT_GE(TextRowsIn(image, 630, 650), 7);
    EXPECT_LE(TextRowsIn(image, text.getRight() - 3, text.getRight() - 1), 3);
}

namespace
{
// A mouse event on the strip at a point on the screen.
juce::MouseEvent MouseAt(juce::Component& strip, juce::Point<int> screen)
{
    // The screen point is converted into the strip's own coordinates.
    const auto local = strip.getLocalPoint(nullptr, screen).toFloat();
    const auto now = juce::Time::getCurrentTime();
    // The event's mouse-down position is the event's own point, so every event claims it was
    // pressed where it is. The strip therefore has to remember the real press itself for a drag to
    // be measured from it.
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), local, {}, 0, 0, 0,
                            0, 0, &strip, &strip, now, local, now, 1, true);
}

struct DRAG_CASE
{
    const char* name;
    // A point in the strip's local coordinates, turned into a screen point in the test.
    juce::Point<int> pressInStrip;
};

class WindowDragTest : public WindowDraggerTest, public ::testing::WithParamInterface<DRAG_CASE>
{
protected:
    WindowDragTest()
    {
        // The standalone program's borderless window around the editor.
        window.setTitleBarHeight(0);
        // The window shows the editor without owning it, since the fixture's hosted editor owns
        // it.
        window.setContentNonOwned(&editor, true);
        window.setTopLeftPosition(200, 100);
    }
    // Takes the editor out of the window before the window is destroyed.
    ~WindowDragTest() override { window.clearContentComponent(); }

    // The window has a black background and no title-bar buttons, and is not put on the desktop.
    juce::DocumentWindow window{"Brambold VST", juce::Colours::black, 0, false};
};
} // namespace

TEST_P(WindowDragTest, MovesTheWindowByTheMouseTravelFromWhereverPressed)
{
    // The strip's outermost component must be this window, so that the drag moves the window and
    // not just the editor.
    ASSERT_EQ(strip.getTopLevelComponent(), &window);
    // Kept so the test can check that a drag moves the window without resizing it.
    const auto size = window.getBounds().withZeroOrigin();
    const auto press = strip.localPointToGlobal(GetParam().pressInStrip);

    strip.mouseDown(MouseAt(strip, press));
    strip.mouseDrag(MouseAt(strip, press + juce::Point<int>(100, 50)));
    // The window starts at (200, 100) and the mouse moves by (100, 50), so it must end up at (300,
    // 150).
    EXPECT_EQ(window.getScreenPosition(), juce::Point<int>(300, 150));
    EXPECT_EQ(window.getBounds().withZeroOrigin(), size);

    // Measured from the press, not from the last drag event.
    strip.mouseDrag(MouseAt(strip, press + juce::Point<int>(-20, 10)));
    // An offset of (-20, 10) from the press gives (180, 110), not (280, 160) from the previous
    // drag.
    EXPECT_EQ(window.getScreenPosition(), juce::Point<int>(180, 110));

    strip.mouseUp(MouseAt(strip, press + juce::Point<int>(-20, 10)));
    // After mouseUp, a further drag must leave the window where it was.
    strip.mouseDrag(MouseAt(strip, press + juce::Point<int>(500, 500)));
    EXPECT_EQ(window.getScreenPosition(), juce::Point<int>(180, 110));
}

// One press is left of the title near the top, the other at the far right near the bottom. Both
// must move the window the same way.
INSTANTIATE_TEST_SUITE_P(Cases, WindowDragTest,
                         ::testing::Values(DRAG_CASE{"LeftOfTheTitle", {430, 5}},
                                           DRAG_CASE{"RightEnd", {1270, 25}}),
                         CaseName());

TEST_F(WindowDraggerTest, DragWithoutAPressMovesNothing)
{
    juce::Component host;
    // The host is the top-level component here, so a stray drag would show up as a change in its
    // position.
    host.setBounds(50, 60, 1280, 720);
    host.addAndMakeVisible(editor);
    strip.mouseDrag(MouseAt(strip, {500, 500}));
    EXPECT_EQ(host.getPosition(), juce::Point<int>(50, 60));
    // Takes the editor back out before the local host is destroyed.
    host.removeChildComponent(&editor);
}
