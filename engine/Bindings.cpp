/*
 * Maps MIDI notes, controllers and keys to boxes or variable letters. Only the note map is guarded
 * by noteBindingsLock, which serializes its writes in BindNotes with the reads in GetBoxForNote.
 * Each bound note also sends a MSG_NOTE_BINDING message.
 */
#include "Engine.h"

#include <algorithm>

bool CEngine::BindNotes(int first, int last, const std::string& box)
{
    if (FindBox(box) == nullptr)
        return false;
    // Only MIDI notes can sound: a huge range must not stall the audio thread.
    const int low = std::max(std::min(first, last), kLowestMidiNote);
    const int high = std::min(std::max(first, last), kHighestMidiNote);
    for (int note = low; note <= high; ++note)
    {
        {
            // The lock covers only the map write and is released before PushMessage.
            std::lock_guard<std::mutex> guard(noteBindingsLock);
            noteBindings[note] = box;
        }
        PushMessage(MSG_NOTE_BINDING, box.c_str(), note);
    }
    return true;
}

void CEngine::BindController(int controller, char letter)
{
    ResolveVariable(letter);
    BindVariables();
    controllerBindings[controller] = letter;
}

void CEngine::BindKey(char key, const std::string& box)
{
    keyBindings[key] = box;
}

std::string CEngine::GetBoxForNote(int note) const
{
    std::lock_guard<std::mutex> guard(noteBindingsLock);
    const auto found = noteBindings.find(note);
    // An empty string means the note is unbound.
    return found == noteBindings.end() ? std::string() : found->second;
}
