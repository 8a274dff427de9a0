// The boxes panel: rows rebuilt from the engine's box list text, and the
// clicks that reach the processor as box triggers.

#include "BoxesComponent.h"
#include "HueBox.h"
#include "PixelAssertions.h"
#include "PluginEditor.h"
#include "EditorTestSupport.h"
#include "ScreenMouse.h"

#include <ostream>
#include <string>
#include <vector>

namespace
{
// One line per child of the panel, in child order: kind, text, bounds.
std::vector<std::string> DescribeChildren(const juce::Component& panel)
{
    std::vector<std::string> lines;
    // The children are walked in the order the panel added them, so the list checks construction
    // order as well as layout.
    for (const juce::Component* child : panel.getChildren())
    {
        std::string line;
        // The hue box is tried first so that its line reads "hue" even if a later cast would also
        // match it.
        if (const auto* hueBox = dynamic_cast<const CHueBox*>(child))
            line = "hue '" + hueBox->getButtonText().toStdString();
        else if (const auto* button = dynamic_cast<const juce::TextButton*>(child))
            line = "button '" + button->getButtonText().toStdString();
        else if (const auto* label = dynamic_cast<const juce::Label*>(child))
            line = "label '" + label->getText().toStdString();
        else if (const auto* field = dynamic_cast<const juce::TextEditor*>(child))
            line = "field '" + field->getText().toStdString();
        else
            line = "other '";
        // Rectangle::toString gives "x y width height", for example "8 14 120 24".
        line += "' " + child->getBounds().toString().toStdString();
        if (!child->isVisible())
            line += " hidden";
        lines.push_back(line);
    }
    return lines;
}

const char* const kThreeBoxes = "[\n"
                                "  { \"Name\": \"a\" },\n"
                                "  { \"Name\": \"b\" , \"Parameters\": [ \"x\", \"y\" ] },\n"
                                "  { \"Name\": \"c\" , \"Parameters\": [ \"z\" ] }\n"
                                "]\n";

// The hue buttons' square for hue 0.17 at a brightness.
juce::Colour Translucent(float brightness)
{
    // The arguments are hue, saturation, brightness and an alpha byte of 102 out of 255.
    return juce::Colour(0.17f, 0.8f, brightness, static_cast<juce::uint8>(102));
}

const std::vector<std::string> kOnlyStopButton = {"button 'Stop sound' 8 14 120 24"};

class BoxesPanelTest : public EditorWindowTest
{
protected:
    // The base class has already opened the editor by this point, so boxesPanel exists when the
    // reference is bound.
    BoxesPanelTest() : panel(*editor->boxesPanel) {}

    // A note-binding message for note 60 marks the box as bound, the same as a compiled midikey
    // would.
    void Bind(const juce::String& box) { DeliverMessage(MSG_NOTE_BINDING, box, 60); }

    // The width the panel last handed to the editor, read off the layout.
    int HandedWidth() const { return 1272 - editor->boxesViewport.getX(); }

    // Returns the first hue box whose text equals the name, or null. Callers dereference the
    // result, so the box must be present.
    CHueBox* HueBoxOf(const juce::String& box) const
    {
        for (juce::Component* child : panel.getChildren())
            if (auto* hueBox = dynamic_cast<CHueBox*>(child))
                if (hueBox->getButtonText() == box)
                    return hueBox;
        return nullptr;
    }

    juce::TextEditor& Field(const std::string& box, size_t index)
    {
        // Both at calls throw on an unknown box name or field index, which fails the test instead
        // of reading past the end.
        return *panel.parameterEditors.at(box).at(index).second;
    }

    CBoxesComponent& panel;
};

struct REBUILD_CASE
{
    const char* name;
    const char* boxList;
    std::vector<const char*> boundBoxes;
    std::vector<std::string> children;
    int width;
    int height;
    // The panel's own width and the width it hands the editor can differ. In the five-parameter
    // case the panel is 456 wide but hands over 320.
    int handedWidth;
};

// Names the case in test listings.
void PrintTo(const REBUILD_CASE& test, std::ostream* out)
{
    *out << test.name;
}

class BoxesPanelRebuildTest : public BoxesPanelTest,
                              public ::testing::WithParamInterface<REBUILD_CASE>
{
};
} // namespace

TEST_P(BoxesPanelRebuildTest, LaysOutRowsAndSizesThePanel)
{
    const REBUILD_CASE& test = GetParam();
    for (const char* box : test.boundBoxes)
        Bind(box);
    // The width is first set to something no case expects, so a rebuild that skips
    // SetBoxesPanelWidth leaves 100 behind and the check fails.
    editor->SetBoxesPanelWidth(100); // so a missing hand-over shows

    panel.Rebuild(test.boxList);

    EXPECT_EQ(DescribeChildren(panel), test.children);
    EXPECT_EQ(panel.getWidth(), test.width);
    EXPECT_EQ(panel.getHeight(), test.height);
    EXPECT_EQ(HandedWidth(), test.handedWidth);
    ASSERT_NE(panel.stopButton, nullptr);
    EXPECT_EQ(panel.stopButton->getButtonText(), "Stop sound");
}

// Rows are 32 apart from y 8, and the stop button sits 14 below the last row. Three rows give y =
// 8 + 96 + 6 = 110 and a height of 110 + 24 + 4 = 138. The width is the last field's right edge
// plus 8: 224 + 32 + 8 = 264. With no rows the button is at y 14 and the height is 42. Invalid
// JSON, empty text and a lone object all give that bare panel.
INSTANTIATE_TEST_SUITE_P(
    Lists, BoxesPanelRebuildTest,
    ::testing::Values(
        // A bound box shows "MIDI" in place of its parameters.
        REBUILD_CASE{"ParametersAndABoundBox",
                     kThreeBoxes,
                     {"c"},
                     {"hue 'a' 8 8 24 24", "label 'a' 40 4 96 32", "hue 'b' 8 40 24 24",
                      "label 'b' 40 36 96 32", "label 'x' 136 36 24 32", "field '0' 160 40 32 24",
                      "label 'y' 200 36 24 32", "field '0' 224 40 32 24", "hue 'c' 8 72 24 24",
                      "label 'c' 40 68 96 32", "label 'MIDI' 136 68 48 32",
                      "button 'Stop sound' 8 110 120 24"},
                     264,
                     138,
                     264},
        REBUILD_CASE{"FiveParametersOverflowTheColumn",
                     "[\n  { \"Name\": \"five\" , \"Parameters\": [ \"a\", \"b\", \"c\", \"d\", "
                     "\"e\" ] }\n]\n",
                     {},
                     {"hue 'five' 8 8 24 24", "label 'five' 40 4 96 32", "label 'a' 136 4 24 32",
                      "field '0' 160 8 32 24", "label 'b' 200 4 24 32", "field '0' 224 8 32 24",
                      "label 'c' 264 4 24 32", "field '0' 288 8 32 24", "label 'd' 328 4 24 32",
                      "field '0' 352 8 32 24", "label 'e' 392 4 24 32", "field '0' 416 8 32 24",
                      "button 'Stop sound' 8 46 120 24"},
                     456,
                     74,
                     320},
        // Elements that are no object give a row without a name; parameters
        // that are no strings get no field; a bound name matches exactly.
        REBUILD_CASE{"OddElements",
                     "[ 5, { \"Name\": \"p\", \"Parameters\": [ \"x\", 3, \"y\" ] },"
                     " { \"Name\": \"q\", \"Parameters\": \"x\" } ]",
                     {"P", "q2"},
                     {"hue '' 8 8 24 24", "label '' 40 4 96 32", "hue 'p' 8 40 24 24",
                      "label 'p' 40 36 96 32", "label 'x' 136 36 24 32", "field '0' 160 40 32 24",
                      "label 'y' 200 36 24 32", "field '0' 224 40 32 24", "hue 'q' 8 72 24 24",
                      "label 'q' 40 68 96 32", "button 'Stop sound' 8 110 120 24"},
                     264,
                     138,
                     264},
        REBUILD_CASE{"NoBoxes", "[\n]\n", {}, kOnlyStopButton, 0, 42, 0},
        REBUILD_CASE{"EmptyText", "", {}, kOnlyStopButton, 0, 42, 0},
        REBUILD_CASE{"InvalidJson", "[\n  { \"Name\": \"a\" ,\n", {}, kOnlyStopButton, 0, 42, 0},
        REBUILD_CASE{"NotAnArray", "{ \"Name\": \"a\" }", {}, kOnlyStopButton, 0, 42, 0}),
    CaseName());

// The box list the engine publishes after a compile, handed over by the
// editor's timer.
TEST_F(BoxesPanelTest, RowsFollowTheCompiledScript)
{
    // "pair" takes two parameters %a and %b, and "tone" is bound to notes 60 and 61 by midikey, so
    // it should show MIDI instead of fields.
    processor.SetScript("pair:%a:%b = { dur(~0.2) { @loop sqr(%a) } }\n"
                        "tone = { @loop sqr(8) }\n"
                        "midikey(60, 61, tone)\n");
    RunBlock(1);
    // One block lets the processor pick up the engine's published box list. The editor's timer
    // never fires in tests, so UpdateFromProcessor is called by hand.
    editor->UpdateFromProcessor();

    EXPECT_EQ(DescribeChildren(panel),
              (std::vector<std::string>{
                  "hue 'pair' 8 8 24 24", "label 'pair' 40 4 96 32", "label 'a' 136 4 24 32",
                  "field '0' 160 8 32 24", "label 'b' 200 4 24 32", "field '0' 224 8 32 24",
                  "hue 'tone' 8 40 24 24", "label 'tone' 40 36 96 32", "label 'MIDI' 136 36 48 32",
                  "button 'Stop sound' 8 78 120 24"}));
    // Two parameter columns end at 256, plus the 8 margin gives 264, the same as the three-box
    // list.
    EXPECT_EQ(HandedWidth(), 264);
}

TEST_F(BoxesPanelTest, RowsAreStyledAndTheDefaultLabelBackgroundTurnsRed)
{
    panel.Rebuild(kThreeBoxes);

    for (juce::Component* child : panel.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
        {
            EXPECT_TRUE(label->isColourSpecified(juce::Label::backgroundColourId));
            // Every label is given a fully transparent background of its own, so the red default
            // below never shows inside the panel.
            EXPECT_EQ(label->findColour(juce::Label::backgroundColourId),
                      juce::Colour(0x00000000u));
        }
    for (const auto& [letter, field] : panel.parameterEditors.at("b"))
    {
        EXPECT_EQ(letter->getJustificationType(), juce::Justification(36));
        EXPECT_EQ(field->getJustificationType(), juce::Justification(36));
        // The fields get a grey outline and a one-pixel border on all sides.
        EXPECT_EQ(field->findColour(juce::TextEditor::outlineColourId), juce::Colour(0xFF808080u));
        EXPECT_EQ(field->getBorder(), juce::BorderSize<int>(1));
    }
    // The panel coloured JUCE's default look and feel when it was made: any
    // label drawn by that without a colour of its own is red.
    juce::Label stranger;
    // A label made afterwards, with no colour of its own, picks up red from the default look and
    // feel the panel changed.
    EXPECT_EQ(stranger.findColour(juce::Label::backgroundColourId), juce::Colour(0xFFFF3C3Cu));
}

TEST_F(BoxesPanelTest, NewNamesTakeTheNextHuesInRowOrder)
{
    panel.Rebuild(kThreeBoxes);
    // Hues step by 0.17 for each new name, in row order: a 0, b 0.17, c 0.34.
    EXPECT_FLOAT_EQ(HueBoxOf("a")->hue, 0.0f);
    EXPECT_FLOAT_EQ(HueBoxOf("b")->hue, 0.17f);
    EXPECT_FLOAT_EQ(HueBoxOf("c")->hue, 0.34f);

    panel.Rebuild("[ { \"Name\": \"d\" }, { \"Name\": \"b\" } ]");
    // The counter carries on across rebuilds: d is the fourth name seen and gets 0.51, while b
    // keeps the hue it already had.
    EXPECT_FLOAT_EQ(HueBoxOf("d")->hue, 0.51f);
    EXPECT_FLOAT_EQ(HueBoxOf("b")->hue, 0.17f);
}

TEST_F(BoxesPanelTest, RebuildAndClearDeleteEveryOldRow)
{
    panel.Rebuild(kThreeBoxes);
    Field("b", 0).setText("5");
    // A SafePointer turns null when its component is deleted, which is how the checks below prove
    // the old rows are gone.
    juce::Component::SafePointer<juce::Component> oldField(&Field("b", 0));
    juce::Component::SafePointer<juce::Component> oldStop(panel.stopButton);

    panel.Rebuild(kThreeBoxes);
    EXPECT_TRUE(oldField == nullptr);
    EXPECT_TRUE(oldStop == nullptr);
    // 13 children: a has hue and label; b has hue, label and two letter–field pairs; c has hue,
    // label, letter and field; plus the stop button. Nothing is bound in this test.
    EXPECT_EQ(panel.getNumChildComponents(), 13);
    // New fields start at "0", not at the value typed before.
    EXPECT_EQ(Field("b", 0).getText(), "0"); // typed values do not survive a compile

    oldStop = panel.stopButton;
    panel.Clear();
    EXPECT_TRUE(oldStop == nullptr);
    EXPECT_EQ(panel.getNumChildComponents(), 0);
    EXPECT_TRUE(panel.parameterEditors.empty());
    EXPECT_EQ(panel.stopButton, nullptr);
    EXPECT_EQ(panel.getBounds().getWidth(), 0);
    EXPECT_EQ(panel.getBounds().getHeight(), 0);
    EXPECT_EQ(HandedWidth(), 0);
    // With the panel cleared, the editor hands the code editor the whole 1272-pixel width.
    EXPECT_EQ(editor->codeEditor.getWidth(), 1272);
}

namespace
{
// A click on a box's button (or on "Stop sound" when `box` is null) after
// typing `typed` into that box's fields, left to right.
struct CLICK
{
    // A null box stands for the stop button.
    const char* box;
    std::vector<const char*> typed;
};

struct CLICK_CASE
{
    const char* name;
    std::vector<CLICK> clicks;
    std::vector<std::string> commands; // what the next block pushes
};

void PrintTo(const CLICK_CASE& test, std::ostream* out)
{
    *out << test.name;
}

// The editor in a real window on the display, clicked with the mouse.
class BoxesPanelClickTest : public BoxesPanelTest, public ::testing::WithParamInterface<CLICK_CASE>
{
protected:
    BoxesPanelClickTest()
    {
        // The editor must be visible and on the desktop so it has a peer for CScreenMouse to send
        // events through.
        editor->setVisible(true);
        editor->addToDesktop(0);
    }

    // The mouse only stores the window reference here and reaches the peer on each send. That is
    // why it can be built before the constructor body adds the editor to the desktop.
    CScreenMouse mouse{*editor};
};
} // namespace

TEST_P(BoxesPanelClickTest, NextBlockPushesTheTrigger)
{
    // Binding c before the rebuild gives c a MIDI label in place of its z field, so it has no
    // fields to type into.
    Bind("c");
    panel.Rebuild(kThreeBoxes);
    for (const CLICK& click : GetParam().clicks)
    {
        if (click.box == nullptr)
        {
            mouse.Click(*panel.stopButton);
            continue;
        }
        for (size_t i = 0; i < click.typed.size(); ++i)
            Field(click.box, i).setText(click.typed[i]);
        mouse.Click(*HueBoxOf(click.box));
    }
    // Clicks only queue triggers in the processor, and the engine sees nothing until a block runs.
    EXPECT_TRUE(TakeCommands().empty()) << "nothing reaches the engine before the block";

    // A block of zero samples is enough to push the queued triggers.
    RunBlock(0);
    EXPECT_EQ(TakeCommands(), GetParam().commands);
}

// Only the last click's parameters are sent, and the field text goes through as typed, "x"
// included. Every trigger spawns on note 60 at velocity 63, and a bound box sends no parameters.
INSTANTIATE_TEST_SUITE_P(
    Clicks, BoxesPanelClickTest,
    ::testing::Values(CLICK_CASE{"TypedParametersInOrder",
                                 {{"b", {"3", "7"}}},
                                 {"param 3", "param 7", "spawn b n60 v63"}},
                      CLICK_CASE{"SecondClickReplacesTheFirst",
                                 {{"b", {"3", "7"}}, {"b", {"1.5", "x"}}},
                                 {"param 1.5", "param x", "spawn b n60 v63"}},
                      CLICK_CASE{"WithoutParameters", {{"a", {}}}, {"spawn a n60 v63"}},
                      CLICK_CASE{"BoundBoxSendsNoParameters", {{"c", {}}}, {"spawn c n60 v63"}},
                      CLICK_CASE{"StopButton", {{nullptr, {}}}, {"killall"}}),
    CaseName());

TEST_F(BoxesPanelClickTest, HueButtonBrightensUnderTheMouseAndDarkensWhilePressed)
{
    panel.Rebuild(kThreeBoxes);
    CHueBox& button = *HueBoxOf("b");
    // Pixel (2, 2) lies inside the translucent square, clear of the play symbol.
    const auto square = [&]
    { return button.createComponentSnapshot(button.getLocalBounds()).getPixelAt(2, 2); };

    EXPECT_TRUE(ColourNear(square(), Translucent(0.7f), 2));
    mouse.Move(mouse.CentreOf(button));
    EXPECT_TRUE(ColourNear(square(), Translucent(0.9f), 2));
    mouse.Press(mouse.CentreOf(button));
    EXPECT_TRUE(ColourNear(square(), Translucent(0.6f), 2));
    mouse.Release(mouse.CentreOf(button));
    EXPECT_TRUE(ColourNear(square(), Translucent(0.9f), 2));
    mouse.Move({100.0f, 100.0f});
    // The point (100, 100) is away from the button, so the mouse leaves it and the rest brightness
    // of 0.7 comes back.
    EXPECT_TRUE(ColourNear(square(), Translucent(0.7f), 2));
}

namespace
{
struct HUE_PAINT_CASE
{
    const char* name;
    float hue;
    bool mouseOver;
    bool pressed;
    juce::Colour square;
};

void PrintTo(const HUE_PAINT_CASE& test, std::ostream* out)
{
    *out << test.name;
}

class HueBoxPaintTest : public ::testing::TestWithParam<HUE_PAINT_CASE>
{
};
} // namespace

TEST_P(HueBoxPaintTest, TranslucentSquareWithAWhitePlaySymbol)
{
    CHueBox button(GetParam().hue);
    button.setSize(24, 24);
    button.mouseOver = GetParam().mouseOver;
    // The hover and press flags are set directly, so the painting is checked without any mouse
    // events.
    button.pressed = GetParam().pressed;
    const juce::Image image = button.createComponentSnapshot(button.getLocalBounds());

    EXPECT_TRUE(ColourNear(image.getPixelAt(2, 2), GetParam().square, 2));
    EXPECT_TRUE(ColourNear(image.getPixelAt(4, 12), GetParam().square, 2));  // left of the symbol
    EXPECT_TRUE(ColourNear(image.getPixelAt(20, 12), GetParam().square, 2)); // past its tip
    // The centre falls on the play symbol, which must be exact opaque white, with zero tolerance.
    EXPECT_TRUE(ColourNear(image.getPixelAt(12, 12), juce::Colour(0xFFFFFFFFu)));
    EXPECT_TRUE(ColourNear(image.getPixelAt(9, 4), GetParam().square, 2)); // above it
}

// Brightness is 0.7 at rest, 0.9 under the mouse and 0.6 while pressed. Pressed wins even after
// the mouse is dragged off, and a hue of 1.17 paints like 0.17.
INSTANTIATE_TEST_SUITE_P(
    States, HueBoxPaintTest,
    ::testing::Values(HUE_PAINT_CASE{"Rest", 0.17f, false, false, Translucent(0.7f)},
                      HUE_PAINT_CASE{"Hover", 0.17f, true, false, Translucent(0.9f)},
                      HUE_PAINT_CASE{"Pressed", 0.17f, true, true, Translucent(0.6f)},
                      HUE_PAINT_CASE{"PressedAndDraggedOff", 0.17f, false, true, Translucent(0.6f)},
                      // Hues grow past 1 as the processor hands them out.
                      HUE_PAINT_CASE{"HueWrapsRound", 1.17f, false, false, Translucent(0.7f)}),
    CaseName());
