/*
 * Pairs each fixed menu title and separator flag with the embedded script text at the same index,
 * giving the Tutorial and Presets lists. A namespace-scope initialiser calls InitBuiltInDocuments
 * during static initialisation. The two vectors are defined earlier in this file, so they are
 * already constructed when it fills them.
 */
#include "BuiltInDocuments.h"

#include "DocumentTexts.h"

#include <algorithm>
#include <cstddef>

// Defined in this order so that exit frees the presets' storage first.
std::vector<BUILT_IN_DOCUMENT> builtInLessons;
std::vector<BUILT_IN_DOCUMENT> builtInPresets;

namespace
{
// One menu row without its text; the text is matched to it by position alone.
struct MENU_ENTRY
{
    bool separatorBefore;
    const char* title;
};

// The texts come from lessons/ and presets/ in file-name order, which is this order.
const MENU_ENTRY lessonEntries[] = {
    {false, "1) Welcome to Brambold"},
    {false, "2) Boxes and Sequences"},
    {false, "3) Boxes, More Examples"},
    {false, "4) Square Wave Oscillator + MIDI Note Numbers and Names"},
    {false, "5) Oscillators sqr, saw, noise5, and noise17e"},
    {false, "6) Timing in Brambold"},
    {false, "7) Volume Level, Fade-out, and Fade-in"},
    {false, "8) Polyphony"},
    {false, "9) Variables, Expressions, and Math Functions"},
    {false, "10) Passing Parameters to Boxes"},
    {true, "11) MIDI Input and Use in a DAW"},
    {false, "12) Live Coding"},
    {false, "13) Brambold in Unity"},
    {false, "14) Exporting .wav Files"},
    {true, "15) You're Good to bramboLd!"},
};

// The separator flags split the menu into groups; each title must stay at the index of its file in
// presets/.
const MENU_ENTRY presetEntries[] = {
    {false, "SFX: Bouncing Gems"},
    {false, "SFX: Digital Alarm Clock"},
    {false, "SFX: Video Game SFX 1"},
    {false, "SFX: Video Game SFX 2"},
    {false, "SFX: Car Engine"},
    {true, "MIDI Instrument: Square Wave Lead"},
    {false, "MIDI Instrument: Square Wave Lead with Release"},
    {false, "MIDI Instrument: Sawtooth Lead"},
    {false, "MIDI Instrument: PWM Lead"},
    {false, "MIDI Instrument: Octave Lead"},
    {false, "MIDI Instrument: Monophonic Lead"},
    {false, "MIDI Instrument: Punchy Bass"},
    {false, "MIDI Instrument: Thick Bass"},
    {false, "MIDI Instrument: Tremolo and Vibrato"},
    {true, "MIDI Instrument: Sinewave with Release"},
    {false, "MIDI Instrument: FM Piano"},
    {false, "MIDI Instrument: FM DX7-esque Electric Piano"},
    {false, "MIDI Instrument: The Overtone Organ"},
    {false, "MIDI Instrument: The Undertone Organ"},
    {true, "MIDI Instrument: Multi Split (\"Tin Lantern Waltz\")"},
    {false, "Chord Jingles"},
    {false, "Morse Code"},
    {true, "Brambold Demo Song"},
};

// Clears the list first, so a repeated call yields the same entries rather than duplicates. Only
// the first min(N, textCount) pairs are kept: with 15 titles and 14 texts, the last title is
// dropped, and a text beyond the titles is dropped too.
template <std::size_t N>
void FillList(std::vector<BUILT_IN_DOCUMENT>& list, const MENU_ENTRY (&entries)[N],
              const char* const* texts, std::size_t textCount)
{
    list.clear();
    const std::size_t count = std::min(N, textCount);
    for (std::size_t i = 0; i < count; ++i)
        list.push_back({entries[i].separatorBefore, entries[i].title, texts[i]});
}

void FillPresetList()
{
    FillList(builtInPresets, presetEntries, presetTexts, presetTextCount);
}

void FillLessonList()
{
    FillList(builtInLessons, lessonEntries, lessonTexts, lessonTextCount);
}

// Both lists are ready before main, before any plug-in factory or editor.
const bool documentsInitialised = (InitBuiltInDocuments(), true);
} // namespace

void InitBuiltInDocuments()
{
    // Neither fill reads the other list, so this order only fixes which vector is filled first.
    FillPresetList();
    FillLessonList();
}
