#pragma once

#include <vector>

// One entry of the Tutorial or the Presets menu. A plain value: both texts are
// constants of the program, so copying an entry copies two pointers.
struct BUILT_IN_DOCUMENT
{
    bool separatorBefore; // the menu puts a separator line right before this entry
    const char* title;    // menu text, command name and document label
    const char* scriptText;
};

extern std::vector<BUILT_IN_DOCUMENT> builtInLessons;
extern std::vector<BUILT_IN_DOCUMENT> builtInPresets;

// Fills both lists, presets first. It runs during static initialisation, so
// the lists are complete before any editor or plug-in factory exists; calling
// it again refills them with the same entries.
void InitBuiltInDocuments();
