#pragma once

#include <cstddef>
#include <cstdint>

#include "EngineCommand.h"

// The compile runs on the host's audio thread, which makes no sample until it
// returns: these bound what one script may ask of it, so that whatever the
// text, the compile ends after building a bounded amount (a few tens of
// megabytes at most). Each sits far above anything written by hand: the
// largest built-in script, the demo song, is 7,762 bytes and builds 114
// boxes, 218 sequences and 1,229 items; no built-in call or box has more than
// 4 parameters.

// Bytes of script text: 270 times the demo song. Reading a text, even one
// that builds nothing, costs time in proportion.
constexpr size_t kMaxScriptBytes = size_t{1} << 21;

// Bytes of a box, group or variable name: no host command could start a box
// of a longer name (its name field holds this many), and midikey copies the
// name into each note it binds and into that note's message.
constexpr size_t kMaxNameBytes = kCommandNameLength;

// Parameters of one box call or box header: a call pushes each on the voice's
// stack, which holds 256 values, and a box pops each from it.
constexpr int32_t kMaxParameters = 256;

// Items one compile may add to its sequences, the parameter pushes of calls
// and squash values included: over 200 times the demo song.
constexpr int64_t kMaxItemsPerScript = int64_t{1} << 18;

// Boxes (named and nested) and sequences one compile may create: each costs
// some hundred bytes and a few allocations; over 150 times the demo song.
constexpr int32_t kMaxBoxesPerScript = int32_t{1} << 15;
constexpr int32_t kMaxSequencesPerScript = int32_t{1} << 15;

// Operands (numbers, variables, '?', functions and parentheses) of all the
// expressions of one compile: each costs its tree one to three nodes, and the
// demo song's trees hold 216 nodes in all.
constexpr int64_t kMaxTermsPerScript = int64_t{1} << 18;

// MIDI notes bound by midikey in one compile, each posting a message: 512
// whole keyboards, where no built-in script binds more than a few hundred
// notes.
constexpr int64_t kMaxNoteBindingsPerScript = int64_t{1} << 16;

// Name look-ups of one compile: one for each name it resolves (each mention
// of a variable, each box it calls, defines or binds, each group), and for a
// variable's first mention in a scope one more for each enclosing scope it
// looks through, up to 67 where boxes nest deepest. Twice the items, so
// that a script at the item limit never reaches it; the demo song makes a
// few thousand.
constexpr int64_t kMaxNameLookUpsPerScript = int64_t{1} << 19;

// Messages after which the compile goes on (a warning, or the note of an
// ignored command): each lengthens the log that is posted back, and every
// built-in script logs none.
constexpr int64_t kMaxWarningsPerScript = 1024;
