/*
 * Checks the keyword predicates from Keywords.h and IsNoteName against tables of words and their
 * expected answers. SetsOf packs the answers of all seven predicates into one bitmask. Each table
 * row therefore asserts at once which sets hold a word and that no other set does. Near misses
 * that differ by case, by a suffix or a trailing blank, by a missing prefix or by being empty must
 * give 0.
 */
#include <gtest/gtest.h>

#include <string>

#include "compiler/Keywords.h"

namespace
{

// One bit per predicate in SetsOf; a row's expected value ORs together the bits of every set the
// word must belong to.
constexpr unsigned GLOBAL = 1 << 0;
constexpr unsigned LABEL = 1 << 1;
constexpr unsigned COMMAND = 1 << 2;
constexpr unsigned OUTPUT = 1 << 3;
constexpr unsigned CONDITION = 1 << 4;
constexpr unsigned PROPERTY = 1 << 5;
constexpr unsigned FUNCTION = 1 << 6;

unsigned SetsOf(const std::string& word)
{
    // Every predicate is asked about every word, so a word that wrongly joins an extra set changes
    // the mask and fails its row.
    return (IsGlobalCommandKeyword(word) ? GLOBAL : 0) | (IsLabelKeyword(word) ? LABEL : 0) |
           (IsCommandKeyword(word) ? COMMAND : 0) | (IsOutputKeyword(word) ? OUTPUT : 0) |
           (IsConditionKeyword(word) ? CONDITION : 0) |
           (IsBoxPropertyKeyword(word) ? PROPERTY : 0) |
           (IsMathFunctionKeyword(word) ? FUNCTION : 0);
}

// Every keyword with the sets it belongs to, and near misses that belong to
// none: the sets match whole words, case-sensitively.
TEST(Keywords, EachWordBelongsToItsSets)
{
    const struct
    {
        const char* word;
        unsigned sets;
    } cases[] = {
        {"samplerate", GLOBAL},
        {"bpm", GLOBAL},
        {"buffer", GLOBAL},
        {"framelength", GLOBAL},
        {"midikey", GLOBAL},
        {"pckey", GLOBAL},
        {"ccvar", GLOBAL},
        {"run", GLOBAL},
        {"global", GLOBAL},
        {"@loop", LABEL},
        {"@release", LABEL},
        {"fadeout", COMMAND},
        {"fadein", COMMAND},
        {"vol", COMMAND},
        {"own", COMMAND},
        {"print", COMMAND},
        {"let", COMMAND},
        {"push", COMMAND},
        {"pop", COMMAND},
        {"spawn", COMMAND},
        {"sqr", COMMAND | OUTPUT},
        {"saw", COMMAND | OUTPUT},
        {"noise5", COMMAND | OUTPUT},
        {"noise17e", COMMAND | OUTPUT},
        {"out", COMMAND | OUTPUT},
        {"dur", CONDITION},
        {"if", CONDITION},
        {"while", CONDITION},
        {"maxinst", PROPERTY},
        {"group", PROPERTY},
        {"sin2pi", FUNCTION},
        {"nfreq", FUNCTION},
        {"period", FUNCTION},
        {"nper", FUNCTION},
        {"Vol", 0},
        {"vol2", 0},
        {"loop", 0},
        {"@Loop", 0},
        {"noise", 0},
        {"noise17", 0},
        {"sin", 0},
        {"BPM", 0},
        {"sqr ", 0},
        {"", 0},
    };
    // The word is printed in quotes on failure, so a trailing blank or the empty word stays
    // visible.
    for (const auto& c : cases)
        EXPECT_EQ(SetsOf(c.word), c.sets) << '"' << c.word << '"';
}

// A note here is a letter A to G in either case, at most one # or b, an optional minus and at
// least one digit. Anything after the digits, a second accidental or sign, or a missing digit
// rejects the word.
TEST(Keywords, IsNoteName)
{
    const struct
    {
        const char* word;
        bool note;
    } cases[] = {
        {"C4", true},   {"eb-1", true}, {"G#10", true},  {"a0", true},
        {"bb4", true},  {"B-12", true}, {"C", false},    {"G#", false},
        {"H4", false},  {"C4x", false}, {"C#b4", false}, {"C--1", false},
        {"C#-", false}, {"4", false},   {"", false},     {"c4 ", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsNoteName(c.word), c.note) << '"' << c.word << '"';
}

} // namespace
