#pragma once

#include <cstddef>

// The script files of lessons/ and presets/, embedded at build time in the
// order of their file names, each terminated by a NUL.
extern const char* const lessonTexts[];
extern const std::size_t lessonTextCount;
extern const char* const presetTexts[];
extern const std::size_t presetTextCount;
