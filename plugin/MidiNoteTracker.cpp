/*
 * Turns note and controller events into engine commands under one lock, and records per note the
 * voice ids its starts returned. Every public entry first retries releases that a full ring turned
 * away, so no later command overtakes them. The pedal marks voices as held, and lifting it frees
 * only those.
 */
#include "MidiNoteTracker.h"

#include "Engine.h"

namespace
{
constexpr int kSustainController = 64;
} // namespace

CMidiNoteTracker::CMidiNoteTracker(CEngine* targetEngine) : engine(targetEngine)
{
    // Room for a pedal-up over many held notes without allocating then.
    keptReleases.reserve(kCommandRingSize * 2);
}

void CMidiNoteTracker::NoteOn(int note, int velocity)
{
    const juce::ScopedLock sl(lock);
    // Retried first, so that no new start or release reaches the ring ahead of an older release.
    PushKeptReleases();
    const std::string box = engine->GetBoxForNote(note);
    // A note for which the engine names no box starts and records nothing.
    if (box.empty())
        return;
    const int32_t id = engine->PushCommand(CMD_START_VOICE, box.c_str(), 0, note, velocity);
    voicesByNote[note].push_back({id, 0});
}

void CMidiNoteTracker::NoteOff(int note)
{
    const juce::ScopedLock sl(lock);
    PushKeptReleases();
    std::vector<TRACKED_VOICE>& tracked = voicesByNote[note];
    // With the pedal down, the voices stay tracked and are only marked; ReleaseSustained frees
    // them later.
    if (sustain)
    {
        for (TRACKED_VOICE& voice : tracked)
            voice.held = 1;
        return;
    }
    for (const TRACKED_VOICE& voice : tracked)
        PushRelease(voice.voiceId);
    tracked.clear();
}

void CMidiNoteTracker::ControllerChange(int controller, int value)
{
    const juce::ScopedLock sl(lock);
    PushKeptReleases();
    engine->PushCommand(CMD_CONTROLLER, "", 0, controller, value);
    if (controller != kSustainController)
        return;
    // Value 64 itself counts as pedal up: 64 releases, 65 holds.
    if (value > 64)
        sustain = true;
    else
        ReleaseSustained();
}

void CMidiNoteTracker::ReleaseSustained()
{
    const juce::ScopedLock sl(lock);
    if (!sustain)
        return;
    for (auto& [note, tracked] : voicesByNote)
    {
        for (auto voice = tracked.begin(); voice != tracked.end();)
        {
            // An unheld voice belongs to a key still down; its own note-off releases it.
            if (voice->held == 0)
            {
                ++voice;
                continue;
            }
            PushRelease(voice->voiceId);
            voice = tracked.erase(voice);
        }
    }
    sustain = false;
}

void CMidiNoteTracker::SetSustain()
{
    const juce::ScopedLock sl(lock);
    sustain = true;
}

void CMidiNoteTracker::PushKeptReleases()
{
    // juce::CriticalSection is reentrant, so callers that already hold the lock do not block here.
    const juce::ScopedLock sl(lock);
    size_t pushed = 0;
    while (pushed < keptReleases.size() &&
           engine->PushCommand(CMD_RELEASE_VOICE, "", keptReleases[pushed], 0, 0) != 0)
        ++pushed;
    // Erasing only the pushed prefix keeps the remaining releases oldest first.
    keptReleases.erase(keptReleases.begin(), keptReleases.begin() + pushed);
}

void CMidiNoteTracker::PushRelease(int32_t voiceId)
{
    // Behind releases still waiting, a release keeps its turn.
    if (keptReleases.empty() && engine->PushCommand(CMD_RELEASE_VOICE, "", voiceId, 0, 0) != 0)
        return;
    // Id 0 is a start that the full ring lost: no voice to release later.
    if (voiceId != 0)
        keptReleases.push_back(voiceId);
}
