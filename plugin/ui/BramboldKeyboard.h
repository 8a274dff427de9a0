#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

class QuillmoorAudioProcessor;

// The one keyboard state of the process. Every on-screen keyboard is built on
// it, but nothing plays into it or reads it: the keyboard plays through the
// processor's note tracker instead.
extern juce::MidiKeyboardState sharedKeyboardState;

// The strip of 128 keys along the bottom of the editor. A click plays the box
// bound to the key's note as a MIDI note-on of velocity 64 would; keys bound
// to a box take its colour, and lit keys show what sounds.
class CBramboldKeyboard : public juce::MidiKeyboardComponent
{
public:
    explicit CBramboldKeyboard(QuillmoorAudioProcessor& owner);
    ~CBramboldKeyboard() override;

    void drawWhiteNote(int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area,
                       bool isDown, bool isOver, juce::Colour lineColour,
                       juce::Colour textColour) override;
    void drawBlackNote(int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area,
                       bool isDown, bool isOver, juce::Colour noteFillColour) override;
    // Both return false, so JUCE's own note handling never sees a click.
    bool mouseDownOnKey(int midiNoteNumber, const juce::MouseEvent& e) override;
    bool mouseDraggedToKey(int midiNoteNumber, const juce::MouseEvent& e) override;
    void mouseUpOnKey(int midiNoteNumber, const juce::MouseEvent& e) override;

    // The fill of a key before lighting: the bound box's hue, or plain
    // white or black.
    juce::Colour GetKeyColour(int note, bool isBlack);

    QuillmoorAudioProcessor* processor;
    int mouseNote = -1;     // the note the mouse started and has not released
    bool latchKeys = false; // mouse-up leaves the note sounding

private:
    void StartMouseNote(int note);
    void ReleaseMouseNote();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CBramboldKeyboard)
};
