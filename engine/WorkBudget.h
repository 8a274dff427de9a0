#pragma once

#include <cstdint>

// Limits that keep any script from freezing the host or exhausting its
// memory. Work is counted in units of one nanosecond of the development
// machine (one core, Release build); bench/WorkPriceBench measures each price
// there, and the figure beside a price is that measurement.

// --- Prices ---

// A voice rendered by the quick path for one sample (2 to 3 ns, in a walk of
// 30,000 voices).
constexpr int32_t kPriceQuickVoiceSample = 4;

// An instance record rendered for one sample by the full path (4 to 6 ns a
// record, three levels of two sequences).
constexpr int32_t kPriceRecordSample = 8;

// One non-sample item: its dispatch and step (2 ns), and each node of its
// expression (1 to 2 ns a node of a long sum).
constexpr int32_t kPriceItem = 4;
constexpr int32_t kPriceNode = 3;

// A remainder node: fmod of a huge value by a tiny one loops over the
// exponent (some 250 ns).
constexpr int32_t kPriceRemainderNode = 400;

// A printed line (a print, a full-stack warning): the formatting and the
// write (some 300 ns), and each character (4 ns; 46 for a print of the
// largest float).
constexpr int32_t kPricePrint = 500;
constexpr int32_t kPricePrintedCharacter = 8;

// One instance record made: the record, its map nodes and its duration (some
// 150 ns where the memory is warm, up to ten times that where it is fresh from
// the system, as in a voice's first fan-out). Binding adds a unit per variable
// of the record's scope.
constexpr int32_t kPriceRecord = 1000;

// One instance record ended (some 60 ns).
constexpr int32_t kPriceRecordEnd = 100;

// A voice start, failed ones too: the header parse, the lookup, the voice and
// its printed message when the header fails (some 1,000 ns).
constexpr int32_t kPriceStart = 2000;

// One member box or instance that a start into a full maxinst group walks
// (some 20 ns).
constexpr int32_t kPriceGroupEntry = 30;

// One voice visited by a command that finds a voice or walks them all.
constexpr int32_t kPriceVoiceVisit = 2;

// --- Per-sample bounds ---

// Per voice and sample: 256 prints of the longest value (about 1,000 units
// each) fit with room, as do 256 remainders, so every limit of the language
// (256 non-sample items per call, twelve levels, 256 stack values) comes
// before this one. Real voices spend well under a thousand.
constexpr int32_t kWorkPerVoice = 512 * 1024;

// Per sample for the commands and voices together: once spent, the voices not
// yet rendered wait for the next sample. With the one voice that may run past
// it, a sample stays near 1 ms.
constexpr int32_t kWorkPerEngine = 512 * 1024;

// --- Sustained bound ---

// Units in one second of real time.
constexpr int64_t kUnitsPerSecond = 1000 * 1000 * 1000;

// The rates at which a sample is priced: a script's own rate (even 0) cannot
// loosen the bound, nor a huge one tighten it past the fastest host rate.
constexpr int64_t kLowestPricedRate = 48000;
constexpr int64_t kHighestPricedRate = 192000;

// The credit: each sample adds its real time at the priced rate and takes out
// its work. Bursts may spend up to 10 ms of work ahead; a script that keeps
// running over real time finds it in debt, and the heaviest voices are
// stopped.
constexpr int64_t kWorkCredit = 10 * 1000 * 1000;

// --- Records ---

// Instance records (box and sequence instances) one voice may hold: far
// above any real call tree, far below a runaway fan-out.
constexpr int32_t kMaxRecordsPerVoice = 4096;

// Instance records of all voices: some 30 MB at most.
constexpr int32_t kMaxRecordsPerEngine = 65536;
