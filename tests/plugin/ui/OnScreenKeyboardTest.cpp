// The on-screen keyboard: key colours from the script's note map, lit keys,
// note numbers, and mouse play through the processor's note tracker.

#include "BramboldKeyboard.h"
#include "PixelAssertions.h"
#include "PluginEditor.h"
#include "ProcessorTestSupport.h"
#include "ScreenMouse.h"

#include <ostream>
#include <string>
#include <vector>

namespace
{
// Laid out as the editor lays it out, at the window's top left.
void LayOut(CBramboldKeyboard& keyboard)
{
    // Notes 0 to 127 have 75 white keys, and 75 keys at 17.066 pixels fill about the 1280-pixel
    // width.
    keyboard.setAvailableRange(0, 127);
    keyboard.setOctaveForMiddleC(4);
    keyboard.setBounds(0, 0, 1280, 60);
    keyboard.setKeyWidth(17.066f);
}

// A point on the key's own face: for a white key below the black keys and
// above its number.
juce::Point<float> KeyFace(const CBramboldKeyboard& keyboard, int note)
{
    const auto key = keyboard.getRectangleForKey(note);
    if (juce::MidiMessage::isMidiNoteBlack(note))
        return key.getCentre();
    // White keys are sampled 15 pixels above their bottom edge. That is clear of the black keys
    // higher up and just above the number rows checked in EveryWhiteKeyShowsItsNoteNumber.
    return {key.getCentreX(), key.getBottom() - 15.0f};
}

juce::Colour KeyColourOnScreen(CBramboldKeyboard& keyboard, int note)
{
    // A new snapshot is painted on each call, so the colour reflects the lit state and bindings at
    // that moment.
    const auto face = KeyFace(keyboard, note).toInt();
    return keyboard.createComponentSnapshot(keyboard.getLocalBounds()).getPixelAt(face.x, face.y);
}

// Collects the lit notes in ascending order, the same form as KEY_STEP::lit.
std::vector<int> LitKeys(const QuillmoorAudioProcessor& processor)
{
    std::vector<int> lit;
    for (int note = 0; note < 128; ++note)
        if (processor.IsKeyLit(note))
            lit.push_back(note);
    return lit;
}

class OnScreenKeyboardTest : public ProcessorTest
{
protected:
    // Each test starts with the keyboard already at the editor's geometry, so that KeyFace points
    // land on the intended keys.
    OnScreenKeyboardTest() { LayOut(keyboard); }

    CBramboldKeyboard keyboard{processor};
};

struct KEY_COLOUR_CASE
{
    const char* name;
    int note;
    bool lit;
    juce::Colour expected;
};

// Names the case in test listings.
void PrintTo(const KEY_COLOUR_CASE& test, std::ostream* out)
{
    *out << test.name;
}

class KeyColourTest : public OnScreenKeyboardTest,
                      public ::testing::WithParamInterface<KEY_COLOUR_CASE>
{
protected:
    KeyColourTest()
    {
        // The order of these two calls decides which box gets which hue, so they must stay in this
        // order.
        processor.GetBoxHue("lead"); // hue 0
        processor.GetBoxHue("bass"); // hue 0.17
        // Notes 60 and 61 are bound to "lead" and 64 to "bass". Notes 62 and 63 stay unbound and
        // are used for the plain white and black cases.
        DeliverMessage(MSG_NOTE_BINDING, "lead", 60);
        DeliverMessage(MSG_NOTE_BINDING, "lead", 61);
        DeliverMessage(MSG_NOTE_BINDING, "bass", 64);
    }
};

juce::Colour Hsb(float hue, float saturation, float brightness)
{
    // The alpha is fixed at 255, so the expected colours are opaque like the painted keys.
    return juce::Colour(hue, saturation, brightness, static_cast<juce::uint8>(255));
}
} // namespace

TEST_P(KeyColourTest, KeyIsFilledWithItsBoxColourShadedWhenLit)
{
    // Sets the lit state directly on the processor, without MIDI, and then reads the key's pixel
    // back.
    processor.LightKey(GetParam().note, GetParam().lit);
    EXPECT_TRUE(ColourNear(KeyColourOnScreen(keyboard, GetParam().note), GetParam().expected));
}

// White keys use saturation 0.4 and brightness 0.8, and black keys 0.6 and 0.3. The lit white
// colours fit a darkening by 5/7: 255 times 5/7 is 182.1, giving 0xB6, and for the bound key 204
// becomes 145 and 122 becomes 87.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyColourTest,
    ::testing::Values(KEY_COLOUR_CASE{"WhiteUnbound", 62, false, juce::Colour(0xFFFFFFFFu)},
                      KEY_COLOUR_CASE{"WhiteUnboundLit", 62, true, juce::Colour(0xFFB6B6B6u)},
                      KEY_COLOUR_CASE{"BlackUnbound", 63, false, juce::Colour(0xFF000000u)},
                      KEY_COLOUR_CASE{"BlackUnboundLit", 63, true, juce::Colour(0xFF484848u)},
                      KEY_COLOUR_CASE{"WhiteBoundHue0", 60, false, Hsb(0.0f, 0.4f, 0.8f)},
                      KEY_COLOUR_CASE{"BlackBoundHue0", 61, false, Hsb(0.0f, 0.6f, 0.3f)},
                      KEY_COLOUR_CASE{"WhiteBoundSecondHue", 64, false, Hsb(0.17f, 0.4f, 0.8f)},
                      // 204, 122, 122 darkened by 5/7, truncated.
                      KEY_COLOUR_CASE{"WhiteBoundLit", 60, true, juce::Colour(0xFF915757u)}),
    CaseName());

TEST_F(OnScreenKeyboardTest, EveryWhiteKeyShowsItsNoteNumber)
{
    // One snapshot is enough because nothing changes while the keys are checked.
    const juce::Image image = keyboard.createComponentSnapshot(keyboard.getLocalBounds());
    for (int note = 0; note < 128; ++note)
    {
        if (juce::MidiMessage::isMidiNoteBlack(note))
            continue;
        // The number is drawn in the bottom 16 pixels, in the label colour.
        const auto strip = keyboard.getRectangleForKey(note).toNearestInt().reduced(2, 0);
        int inked = 0;
        // The rows from 14 to 3 pixels above the key's bottom are scanned, and any pixel darker
        // than half brightness counts as part of the number.
        for (int y = strip.getBottom() - 14; y < strip.getBottom() - 2; ++y)
            for (int x = strip.getX(); x < strip.getRight(); ++x)
                if (image.getPixelAt(x, y).getBrightness() < 0.5f)
                    ++inked;
        EXPECT_GT(inked, 0) << "no number on key " << note;
    }
}

// This test uses the plain ProcessorTest fixture, so the keyboard under test is the one inside the
// hosted editor, not a separate one.
TEST_F(ProcessorTest, MidiInputLightsTheOpenEditorsKeys)
{
    CHostedEditor hosted(processor);
    auto& keyboard = dynamic_cast<QuillmoorAudioProcessorEditor*>(hosted.Get())->keyboard;

    // A note-on for 62 at velocity 100 must ask for a keyboard repaint, and the key must then show
    // the same lit white as in the KeyColourTest case.
    RunBlock(0, NoteOnAt(62, 100, 0));
    EXPECT_EQ(processor.TakeRepaint(), QuillmoorAudioProcessor::REPAINT_KEYBOARD);
    EXPECT_TRUE(ColourNear(KeyColourOnScreen(keyboard, 62), juce::Colour(0xFFB6B6B6u)));

    RunBlock(0, NoteOnAt(62, 0, 0)); // velocity 0 counts as a note-off
    EXPECT_TRUE(ColourNear(KeyColourOnScreen(keyboard, 62), juce::Colour(0xFFFFFFFFu)));
}

namespace
{
// RELEASE_OFF_THE_KEYS releases at (640, 200), below the 60-pixel-high keyboard, and ignores the
// step's note.
enum MOUSE_ACTION
{
    PRESS,
    DRAG,
    RELEASE,
    RELEASE_OFF_THE_KEYS,
};

// Each step is checked right after its mouse action, so the commands are only the ones produced by
// that action.
struct KEY_STEP
{
    MOUSE_ACTION action;
    int note;
    std::vector<std::string> commands; // what the tracker pushed for this step
    std::vector<int> lit;              // every lit key after it
};

struct MOUSE_CASE
{
    const char* name;
    // Copied into keyboard.latchKeys before the first step.
    bool latch;
    std::vector<KEY_STEP> steps;
};

void PrintTo(const MOUSE_CASE& test, std::ostream* out)
{
    *out << test.name;
}

// The keyboard alone in a window on the display. Notes 60 to 64 are bound to
// "tone", 65 is not.
class KeyboardMouseTest : public OnScreenKeyboardTest,
                          public ::testing::WithParamInterface<MOUSE_CASE>
{
protected:
    // The keyboard is made visible and put on the desktop so that mouse events aimed at its screen
    // position can reach it.
    KeyboardMouseTest()
    {
        for (int note = 60; note <= 64; ++note)
            BindNote(*processor.engine, note, "tone");
        keyboard.setVisible(true);
        keyboard.addToDesktop(0);
    }

    CScreenMouse mouse{keyboard};
};
} // namespace

TEST_P(KeyboardMouseTest, PlaysThroughTheTrackerAndLightsTheKey)
{
    keyboard.latchKeys = GetParam().latch;
    for (size_t i = 0; i < GetParam().steps.size(); ++i)
    {
        const KEY_STEP& step = GetParam().steps[i];
        // For RELEASE_OFF_THE_KEYS this point goes unused.
        const auto key = KeyFace(keyboard, step.note);
        switch (step.action)
        {
        case PRESS:
            mouse.Press(key);
            break;
        case DRAG:
            mouse.Drag(key);
            break;
        case RELEASE:
            mouse.Release(key);
            break;
        case RELEASE_OFF_THE_KEYS:
            mouse.Release({640.0f, 200.0f});
            break;
        }
        // TakeCommands is compared exactly, so an extra command, such as a second start on an
        // unchanged drag, fails the step.
        EXPECT_EQ(TakeCommands(), step.commands) << "step " << i;
        EXPECT_EQ(LitKeys(processor), step.lit) << "step " << i;
        // JUCE's own note handling never sees the mouse.
        for (int note = 0; note < 128; ++note)
            EXPECT_FALSE(sharedKeyboardState.isNoteOnForChannels(0xFFFF, note))
                << "step " << i << ", note " << note;
    }
}

// Mouse presses start at velocity 64, and the number after # goes up with each start. In latch
// mode a release keeps the note, and the next press or drag onto a new key releases it first. An
// unbound key lights up but sends nothing.
INSTANTIATE_TEST_SUITE_P(
    Gestures, KeyboardMouseTest,
    ::testing::Values(MOUSE_CASE{"PressAndRelease",
                                 false,
                                 {{PRESS, 60, {"start tone n60 v64 #1"}, {60}},
                                  {RELEASE, 60, {"release #1"}, {}}}},
                      // Every drag event over a key reaches the keyboard; only a new key
                      // changes the note.
                      MOUSE_CASE{"DragOntoTheNeighbour",
                                 false,
                                 {{PRESS, 60, {"start tone n60 v64 #1"}, {60}},
                                  {DRAG, 60, {}, {60}},
                                  {DRAG, 61, {"release #1", "start tone n61 v64 #2"}, {61}},
                                  {DRAG, 61, {}, {61}},
                                  {RELEASE, 61, {"release #2"}, {}}}},
                      MOUSE_CASE{"LatchedUntilTheNextPress",
                                 true,
                                 {{PRESS, 60, {"start tone n60 v64 #1"}, {60}},
                                  {RELEASE, 60, {}, {60}},
                                  {PRESS, 64, {"release #1", "start tone n64 v64 #2"}, {64}},
                                  {RELEASE, 64, {}, {64}}}},
                      MOUSE_CASE{"LatchedDragStillMovesTheNote",
                                 true,
                                 {{PRESS, 60, {"start tone n60 v64 #1"}, {60}},
                                  {DRAG, 62, {"release #1", "start tone n62 v64 #2"}, {62}},
                                  {RELEASE, 62, {}, {62}}}},
                      // JUCE reports no key for a release off the keys.
                      MOUSE_CASE{"ReleasedOffTheKeysKeepsSounding",
                                 false,
                                 {{PRESS, 60, {"start tone n60 v64 #1"}, {60}},
                                  {RELEASE_OFF_THE_KEYS, 0, {}, {60}},
                                  {PRESS, 62, {"release #1", "start tone n62 v64 #2"}, {62}},
                                  {RELEASE, 62, {"release #2"}, {}}}},
                      MOUSE_CASE{"UnboundKeyLightsButPlaysNothing",
                                 false,
                                 {{PRESS, 65, {}, {65}}, {RELEASE, 65, {}, {}}}}),
    CaseName());
