// The script editor's own keys and zoom: Return keeps the indentation, Tab
// indents selections, Ctrl with the wheel zooms within its limits.

#include "BramboldEditor.h"
#include "ProcessorTestSupport.h"

#include <gmock/gmock.h>

namespace
{
// Holds the modifier keys that JUCE reports as currently down.
class CHeldModifiers
{
public:
    // Saves JUCE's global modifier state and restores it in the destructor, so the keys count as
    // held only for this scope and later tests see the old state.
    explicit CHeldModifiers(int flags) : saved(juce::ModifierKeys::currentModifiers)
    {
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys(flags);
    }
    ~CHeldModifiers() { juce::ModifierKeys::currentModifiers = saved; }

private:
    juce::ModifierKeys saved;
};

// An editor as the editor window sets it up: tab characters, 2 columns.
class CodeEditorTest : public ::testing::Test
{
protected:
    CodeEditorTest()
    {
        // setTabSize(2, false) makes an indent a tab character two columns wide instead of spaces.
        editor.setTabSize(2, false);
        editor.setSize(400, 200);
    }

    // `text` with '|' marking the caret, or '[' and ']' the selection.
    void Load(const juce::String& text)
    {
        // With '|' as the only marker, its index in the marked text is also the caret's index in
        // the stripped text.
        const int caret = text.indexOfChar('|');
        document.replaceAllContent(text.removeCharacters("|[]"));
        if (caret >= 0)
        {
            editor.moveCaretTo(juce::CodeDocument::Position(document, caret), false);
            return;
        }
        const int start = text.indexOfChar('[');
        // The minus one is there because '[' is removed before ']'. For "  a[bc]d", '[' is at 3
        // and ']' at 6, giving the range 3 to 5, which is "bc".
        const int end = text.indexOfChar(']') - 1;
        editor.setHighlightedRegion({start, end});
    }

    // The text with '|' at the caret.
    juce::String Shown() const
    {
        const int caret = editor.getCaretPos().getPosition();
        const auto all = document.getAllContent();
        return all.substring(0, caret) + "|" + all.substring(caret);
    }

    void Press(int keyCode, int modifiers, juce::juce_wchar character)
    {
        // The modifiers stay held while keyPressed runs, so a handler that reads currentModifiers
        // sees them.
        const CHeldModifiers held(modifiers);
        // The key must be reported as handled, not passed on.
        EXPECT_TRUE(editor.keyPressed(juce::KeyPress(keyCode, modifiers, character)));
    }

    juce::CodeDocument document;
    CBramboldEditor editor{document};
};

struct KEY_CASE
{
    const char* name;
    const char* before;
    const char* after;
};

class ReturnKeyTest : public CodeEditorTest, public ::testing::WithParamInterface<KEY_CASE>
{
};
} // namespace

TEST_P(ReturnKeyTest, InsertsALineFeedAndTheBlanksThatOpenTheLineAbove)
{
    Load(GetParam().before);
    Press(juce::KeyPress::returnKey, 0, '\r');
    EXPECT_EQ(Shown(), GetParam().after);
}

// Only the blanks before the caret carry over: in " |  x" the new line starts with one space.
// Control characters count as blanks, and the inserted break is always a bare line feed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReturnKeyTest,
    ::testing::Values(KEY_CASE{"TabAndTwoSpacesCarryOver", "\t  sqr 8|", "\t  sqr 8\n\t  |"},
                      KEY_CASE{"InsideTheLeadingBlanksOnlyThoseBeforeTheCaret", " |  x",
                               " \n |  x"},
                      KEY_CASE{"StartOfTheFirstLineAddsNothing", "|  x", "\n|  x"},
                      KEY_CASE{"UnindentedLineAddsNothing", "x|\n  y", "x\n|\n  y"},
                      KEY_CASE{"OtherControlCharactersCarryOver", "\x01 x|", "\x01 x\n\x01 |"},
                      // A bare line feed, even in a document of CR LF lines.
                      KEY_CASE{"LineFeedNotTheDocumentsNewLine", "  a|\r\n  b", "  a\n  |\r\n  b"},
                      KEY_CASE{"ReplacesTheSelection", "  a[bc]d", "  a\n  |d"}),
    CaseName());

TEST_F(CodeEditorTest, ReturnInAReadOnlyEditorChangesNothing)
{
    Load("  a|");
    editor.setReadOnly(true);
    // handleReturnKey is called directly, as a key press would call it, to show that a read-only
    // editor ignores it.
    editor.handleReturnKey();
    EXPECT_EQ(Shown(), "  a|");
}

TEST_F(CodeEditorTest, TabWithoutSelectionInsertsATabEvenBeforeBlanks)
{
    Load("a|  b");
    // With no selection, Tab inserts a tab at the caret even when blanks follow it.
    Press(juce::KeyPress::tabKey, 0, '\t');
    EXPECT_EQ(Shown(), "a\t|  b");
}

TEST_F(CodeEditorTest, TabIndentsAndShiftTabUnindentsEverySelectedLine)
{
    Load("[sqr 8\n  vol 2\nout 1]");
    Press(juce::KeyPress::tabKey, 0, '\t');
    // Each selected line gains one level, and the selection stays active. The two leading spaces
    // of "  vol 2" are one 2-column level, written back as a tab.
    EXPECT_EQ(document.getAllContent(), "\tsqr 8\n\t\tvol 2\n\tout 1");
    EXPECT_TRUE(editor.isHighlightActive());

    // X11 gives Shift+Tab no tab character.
    Press(juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0);
    // Shift+Tab removes one level from each line, so "\t\tvol 2" keeps a single tab.
    EXPECT_EQ(document.getAllContent(), "sqr 8\n\tvol 2\nout 1");
}

struct ZOOM_CASE
{
    const char* name;
    float startHeight;
    float deltaY;
    float expectedHeight;
};

class ZoomTest : public CodeEditorTest, public ::testing::WithParamInterface<ZOOM_CASE>
{
protected:
    void Wheel(float deltaY)
    {
        juce::MouseWheelDetails wheel{};
        wheel.deltaY = deltaY;
        const auto now = juce::Time::getCurrentTime();
        // A wheel event at (10, 10) on the editor, carrying whatever modifiers are currently held.
        const juce::MouseEvent event(juce::Desktop::getInstance().getMainMouseSource(), {10, 10},
                                     juce::ModifierKeys::currentModifiers, 0, 0, 0, 0, 0, &editor,
                                     &editor, now, {10, 10}, now, 0, false);
        editor.mouseWheelMove(event, wheel);
    }
};

TEST_P(ZoomTest, CtrlWheelChangesTheFontHeightByEightPerStepWithinLimits)
{
    // The font starts bold, so the test can check that zooming keeps both the bold style and the
    // typeface.
    editor.setFont(editor.getFont().withHeight(GetParam().startHeight).boldened());
    const juce::String typeface = editor.getFont().getTypefaceName();
    {
        const CHeldModifiers held(juce::ModifierKeys::ctrlModifier);
        Wheel(GetParam().deltaY);
    }
    EXPECT_FLOAT_EQ(editor.getFont().getHeight(), GetParam().expectedHeight);
    EXPECT_EQ(editor.getFont().getTypefaceName(), typeface);
    EXPECT_TRUE(editor.getFont().isBold());
}

// The height changes by 8 per wheel step: 12 + 8 = 20 and 12 + 2 = 14. 30 + 8 = 38 is held at 32,
// and 12 − 8 = 4 is raised to 8.
INSTANTIATE_TEST_SUITE_P(Cases, ZoomTest,
                         ::testing::Values(ZOOM_CASE{"OneStepUp", 12.0f, 1.0f, 20.0f},
                                           ZOOM_CASE{"PartStep", 12.0f, 0.25f, 14.0f},
                                           ZOOM_CASE{"NeverAbove32", 30.0f, 1.0f, 32.0f},
                                           ZOOM_CASE{"NeverBelow8", 12.0f, -1.0f, 8.0f}),
                         CaseName());

TEST_F(ZoomTest, FreshEditorStartsAt12)
{
    EXPECT_FLOAT_EQ(editor.getFont().getHeight(), 12.0f);
}

TEST_F(ZoomTest, CtrlWheelDoesNotScrollAndPlainWheelScrollsAtTheSameSize)
{
    juce::String lines;
    for (int line = 0; line < 200; ++line)
        lines << "sqr 8\n";
    Load(lines + "|");
    editor.scrollToLine(100);
    juce::ScrollBar* scrollBar = nullptr;
    for (auto* child : editor.getChildren())
        if (auto* bar = dynamic_cast<juce::ScrollBar*>(child); bar != nullptr && bar->isVertical())
            scrollBar = bar;
    ASSERT_NE(scrollBar, nullptr);
    ASSERT_EQ(scrollBar->getCurrentRangeStart(), 100.0);
    {
        const CHeldModifiers held(juce::ModifierKeys::ctrlModifier);
        // Half a step down with Ctrl held shrinks the font from 12 to 8 and leaves the scroll
        // position alone.
        Wheel(-0.5f);
    }
    EXPECT_EQ(scrollBar->getCurrentRangeStart(), 100.0);
    EXPECT_FLOAT_EQ(editor.getFont().getHeight(), 8.0f);

    Wheel(-0.5f);
    // Without Ctrl the same wheel scrolls down the document and leaves the font at 8.
    EXPECT_GT(scrollBar->getCurrentRangeStart(), 100.0);
    EXPECT_FLOAT_EQ(editor.getFont().getHeight(), 8.0f);
}
