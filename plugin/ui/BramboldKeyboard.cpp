/*
 * Draws the on-screen keys in the hue of the box bound to each note and turns mouse presses into
 * note-on and note-off calls on the processor, bypassing JUCE's keyboard state. Every draw asks
 * the processor afresh for the note's box, the box's hue and whether the key is lit. mouseNote
 * tracks the one note the mouse holds: each press, or each drag onto a new key, first releases it
 * and then starts the new note, and mouse-up releases it unless latchKeys is set.
 */
#include "BramboldKeyboard.h"

#include "PluginProcessor.h"

#include <cmath>

// Defined once here so that every keyboard component can be built on the same state object, which
// lives for the whole process.
juce::MidiKeyboardState sharedKeyboardState;

namespace
{
// A lit key is drawn 5/7 of the way from its colour's far end: white keys
// darker, black keys lighter.
constexpr float kLitFactor = 0.71428573f;
constexpr float kNoteTextHeight = 8.0f;
constexpr float kNoteTextArea = 16.0f;
constexpr int kAllChannels = 0xFFFF;

// Scales a channel toward zero and truncates: 255 becomes 182, since 255 × 0.71428573 is about
// 182.1.
juce::uint8 Darken(juce::uint8 component)
{
    return static_cast<juce::uint8>(static_cast<int>(component * kLitFactor));
}

juce::uint8 Lighten(juce::uint8 component)
{
    // Scales the distance from 255 instead: a channel of 0 becomes 72, since 255 − 182.14 is about
    // 72.9 before truncation.
    return static_cast<juce::uint8>(static_cast<int>(255 - (255 - component) * kLitFactor));
}
} // namespace

CBramboldKeyboard::CBramboldKeyboard(QuillmoorAudioProcessor& owner)
    : juce::MidiKeyboardComponent(sharedKeyboardState, horizontalKeyboard), processor(&owner)
{
    // A new keyboard starts with no key shown as sounding. The processor pointer is used on every
    // draw and click, so it must outlive this component.
    processor->ClearLitKeys();
    // One bit per MIDI channel, so notes on all 16 channels are shown.
    setMidiChannelsToDisplay(kAllChannels);
}

CBramboldKeyboard::~CBramboldKeyboard() = default;

juce::Colour CBramboldKeyboard::GetKeyColour(int note, bool isBlack)
{
    const juce::String boxName = processor->GetNoteBoxName(note);
    // An empty name means no box is bound to the note.
    if (boxName.isEmpty())
        return juce::Colour(isBlack ? 0xFF000000u : 0xFFFFFFFFu);
    // Keeps a hue above 1 in range: 1.25 becomes 0.25.
    const float hue = std::fmod(processor->GetBoxHue(boxName), 1.0f);
    return isBlack ? juce::Colour(hue, 0.6f, 0.3f, static_cast<juce::uint8>(255))
                   : juce::Colour(hue, 0.4f, 0.8f, static_cast<juce::uint8>(255));
}

void CBramboldKeyboard::drawWhiteNote(int midiNoteNumber, juce::Graphics& g,
                                      juce::Rectangle<float> area, bool, bool,
                                      juce::Colour lineColour, juce::Colour textColour)
{
    juce::Colour fill = GetKeyColour(midiNoteNumber, false);
    // Darkened channel by channel, keeping the alpha.
    if (processor->IsKeyLit(midiNoteNumber))
        fill = juce::Colour::fromRGBA(Darken(fill.getRed()), Darken(fill.getGreen()),
                                      Darken(fill.getBlue()), fill.getAlpha());
    g.setColour(fill);
    g.fillRect(area);
    g.setColour(lineColour);
    g.drawRect(area, 1.0f);

    g.setColour(textColour);
    g.setFont(kNoteTextHeight);
    // Trimming the height minus 16 from the top leaves the bottom 16 pixels for the note number.
    g.drawText(juce::String(midiNoteNumber), area.withTrimmedTop(area.getHeight() - kNoteTextArea),
               juce::Justification::centred, true);
}

void CBramboldKeyboard::drawBlackNote(int midiNoteNumber, juce::Graphics& g,
                                      juce::Rectangle<float> area, bool, bool,
                                      juce::Colour noteFillColour)
{
    juce::Colour fill = GetKeyColour(midiNoteNumber, true);
    if (processor->IsKeyLit(midiNoteNumber))
        fill = juce::Colour::fromRGBA(Lighten(fill.getRed()), Lighten(fill.getGreen()),
                                      Lighten(fill.getBlue()), fill.getAlpha());
    g.setColour(fill);
    g.fillRect(area);
    g.setColour(noteFillColour);
    g.drawRect(area, 1.0f);
}

void CBramboldKeyboard::StartMouseNote(int note)
{
    // Recorded before the note starts, so that a later release reaches this note.
    mouseNote = note;
    processor->NoteOn(note);
    processor->LightKey(note, true);
    repaint();
}

void CBramboldKeyboard::ReleaseMouseNote()
{
    // Leaves mouseNote and repainting to the caller: press and drag start another note right
    // after, and mouse-up repaints and clears it.
    processor->NoteOff(mouseNote);
    processor->LightKey(mouseNote, false);
}

bool CBramboldKeyboard::mouseDownOnKey(int midiNoteNumber, const juce::MouseEvent&)
{
    // Releasing first keeps at most one mouse note sounding; with latchKeys set, this is where a
    // latched note ends.
    if (mouseNote >= 0)
        ReleaseMouseNote();
    StartMouseNote(midiNoteNumber);
    return false;
}

bool CBramboldKeyboard::mouseDraggedToKey(int midiNoteNumber, const juce::MouseEvent&)
{
    // JUCE calls this for every drag event over a key, not only on entering one.
    if (midiNoteNumber == mouseNote)
        return false;
    if (mouseNote >= 0)
        ReleaseMouseNote();
    StartMouseNote(midiNoteNumber);
    return false;
}

void CBramboldKeyboard::mouseUpOnKey(int, const juce::MouseEvent&)
{
    // Latched, the note sounds on until the next press or drag releases it.
    if (latchKeys)
        return;
    // mouseNote is −1 when nothing was started, so a stray mouse-up sends no note-off.
    if (mouseNote >= 0)
    {
        ReleaseMouseNote();
        repaint();
    }
    // Cleared even when nothing was released, so the next press cannot release a stale note.
    mouseNote = -1;
}
