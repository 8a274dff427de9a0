#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <vector>

class CEngine;

// One voice that a note started.
struct TRACKED_VOICE
{
    int32_t voiceId; // 0 when the start found the command ring full
    int32_t held;    // 1: its note-off came while the pedal was down
};

// Turns MIDI notes and controllers into engine commands and remembers which
// voices each note started, so that a note-off releases exactly those and the
// sustain pedal (controller 64) can hold the releases back.
//
// Entered from the audio thread (host MIDI) and the message thread (on-screen
// keyboard): every operation holds the tracker's lock for its whole run,
// pushes included, so the engine's own locks nest inside it.
class CMidiNoteTracker
{
public:
    explicit CMidiNoteTracker(CEngine* targetEngine);

    void NoteOn(int note, int velocity);
    void NoteOff(int note);
    void ControllerChange(int controller, int value);
    void ReleaseSustained();
    void SetSustain();

    // Pushes again the releases that found the command ring full, oldest
    // first, stopping at the first that still does not fit.
    void PushKeptReleases();

    // Held by whoever pushes several commands that must reach the ring
    // together, so that no tracker push lands between them.
    juce::CriticalSection& GetLock() noexcept { return lock; }

private:
    void PushRelease(int32_t voiceId);

    std::map<int, std::vector<TRACKED_VOICE>> voicesByNote;
    CEngine* engine;
    bool sustain = false;
    // Releases lost to a full ring: a lost release would leave a voice
    // sounding for good, so they are retried.
    std::vector<int32_t> keptReleases;
    juce::CriticalSection lock;
};
