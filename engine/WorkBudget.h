#pragma once

#include <cstddef>
#include <cstdint>

// Limits that keep any script from freezing the host or exhausting its
// memory. Prices count work in units of one nanosecond of the development
// machine (one core, Release build); bench/WorkPriceBench measures each price
// there, and the figure beside a price is that measurement. Prices bound the
// work of one sample, the same on every machine, and weigh the voices against
// each other; the sustained bound follows the time the work really takes,
// read from the engine's clock (RenderClock.h).

// --- Prices ---

// A voice rendered by the quick path for one sample: 19 to 23 ns in a walk
// of 30,000 voices, whose records no cache holds (2 ns for a few dozen).
constexpr int32_t kPriceQuickVoiceSample = 24;

// An instance record rendered for one sample by the full path: 12 to 16 ns
// a record in 1,000 voices of three levels of two sequences.
constexpr int32_t kPriceRecordSample = 16;

// One non-sample item: its dispatch and step (2 to 8 ns), and each node of
// its expression (3 to 4 ns a node of a 201-node sum).
constexpr int32_t kPriceItem = 10;
constexpr int32_t kPriceNode = 4;

// A spawn: its push onto the command ring, 16 ns a spawn when most find the
// ring full (the start is priced when it runs).
constexpr int32_t kPriceSpawn = 30;

// A random term: the C library's generator takes a lock, 19 ns a term.
constexpr int32_t kPriceRandomNode = 20;

// A remainder node: fmod of a huge value by a denormal loops over the
// exponents (140 to 275 ns for 3.4e38 by 1e-42).
constexpr int32_t kPriceRemainderNode = 300;

// A printed line (a print, a full-stack warning), and each character of a
// printed value: 160 to 200 ns for "1.000000", 760 to 1,050 ns for the 46
// characters of the largest float (whose formatting is most of it), written
// to a file.
constexpr int32_t kPricePrint = 200;
constexpr int32_t kPricePrintedCharacter = 25;

// One instance record made: the record, its map nodes and its duration,
// 100 to 160 ns where the memory is warm; several times that where it is
// fresh from the system, as in a voice's first fan-out, a burst the credit
// carries. Binding adds a unit per variable of the record's scope.
constexpr int32_t kPriceRecord = 500;

// One instance record ended: 130 to 190 ns a record in a kill of 60 voices
// of 657 records.
constexpr int32_t kPriceRecordEnd = 200;

// A voice start, failed ones too (the records it makes are priced apart):
// 300 to 600 ns a start of a box of one sequence, 230 to 440 ns a start
// whose header fails and prints its message.
constexpr int32_t kPriceStart = 700;

// One instance that a start over a maxinst group's limit visits among the
// group's oldest: 24 to 27 ns an instance in a release of 20,000 voices again.
constexpr int32_t kPriceGroupEntry = 30;

// A voice stopped by the sustained bound: its message, a printed line of
// some 100 characters (the records it ends are priced as they end).
constexpr int32_t kPriceStop = kPricePrint + 100 * kPricePrintedCharacter;

// Voices stopped by the sustained bound in one sample that get a message of
// their own; the rest share one line.
constexpr int32_t kStopMessagesPerSample = 16;

// Voices the sustained bound stops in one sample at most; while the debt
// lasts, the next samples stop more. A quiet stop takes about 0.6 us with
// its share of putting the voices in order, so 256 keep the sample near
// 1 ms: 19,270 quick voices stopped at once took 14.6 ms.
constexpr size_t kMaxStopsPerSample = 1024;

// One voice visited by a command that finds a voice or walks them all: 8 ns a
// voice in a release by id among 30,000 voices.
constexpr int32_t kPriceVoiceVisit = 10;

// --- Per-sample bounds ---

// Per voice and sample: 256 prints of the longest value (1,364 units each,
// 349,000 in all) fit with half as much again to spare, as do 256 remainders
// (80,000), so every limit of the language (256 non-sample items per call,
// twelve levels, 256 stack values) comes before this one. Real voices spend
// a few hundred.
constexpr int32_t kWorkPerVoice = 512 * 1024;

// Per sample for the commands and voices together: once spent, the voices not
// yet rendered wait for the next sample. With the one voice that may run past
// it, a sample stays near 1 ms.
constexpr int32_t kWorkPerEngine = 512 * 1024;

// --- Sustained bound (measured nanoseconds) ---

// Nanoseconds in one second of real time.
constexpr int64_t kUnitsPerSecond = 1000 * 1000 * 1000;

// The rate of real time for an engine that no host has prepared yet.
constexpr int64_t kDefaultRealTimeRate = 48000;

// The slowest and the fastest rate a host plays at: a sample is given the
// time it has at the host's rate, kept within these whatever rate a host or a
// test claims.
constexpr int64_t kLowestRealTimeRate = 8000;
constexpr int64_t kHighestRealTimeRate = 768000;

// The share of a sample's real time that the credit gains each sample: the
// rest is left to the host's own work around the engine.
constexpr int64_t kRealTimePercent = 90;

// The credit: each sample adds its share of real time at the host's rate and
// takes out the time its work took. Bursts may spend up to 10 ms of work
// ahead; a script that keeps running over real time finds it in debt, and the
// heaviest voices are stopped.
constexpr int64_t kWorkCredit = 10 * 1000 * 1000;

// The most one sample takes out of the credit beyond kEstimateOutlier times
// what its priced work takes on this machine. The per-sample bounds above
// keep a sample near 1 ms, so more is the thread being preempted, or a
// compile, which the host asked for: neither may stop voices on its own.
constexpr int64_t kMaxSampleCharge = 2 * 1000 * 1000;

// One sample in this many, on average and at random (a script cannot tell
// which), is timed on the quick walk to learn what a quick voice takes on
// this machine; every other sample that is not quick is timed whole. Rare
// enough that the timing costs the quick walk nothing to speak of.
constexpr uint32_t kTimedSampleGap = 256;

// The gap while the quick voices are light: fewer than a quarter of those the
// estimate lets through, so that even an estimate kEstimateOutlier times too
// low keeps them within real time. A timed sample costs some hundred
// nanoseconds, which one in 256 made 6 % of one voice's walk; a start that
// makes them heavy brings the next timed sample within kTimedSampleGap.
constexpr uint32_t kLightTimedSampleGap = 8192;

// What the engine learns of this machine from the timed samples (the time of
// a quick voice, of a priced unit): a reading counts for at most this many
// times the estimate, and moves it up an eighth of the way, so that one
// preempted sample cannot make it; down it moves half the way.
constexpr double kEstimateOutlier = 4.0;
constexpr double kEstimateRise = 1.0 / 8.0;
constexpr double kEstimateFall = 1.0 / 2.0;

// Charged time after which the engine checks it against the thread's
// processor time (ProcessorTimeCheck.h): a reading of that takes 0.1 to 2 us,
// a few parts in a thousand of a millisecond, and a preempted sample, which
// reads a millisecond or more, is given back at once.
constexpr int64_t kProcessorTimeWindow = 1000 * 1000;

// In debt, the heaviest voices stop until the rest fit this share of real
// time: below the credit's share, so that the debt is paid back.
constexpr int64_t kStopTargetPercent = 75;

// The voices' work a sample is averaged over this many samples (about 10 ms
// at 48 kHz, the credit's length), which is what sets how many to stop: one
// sample may be a burst (every call tree ending its leaves at once) many
// times the usual.
constexpr int64_t kVoicesWorkAverageSamples = 512;

// The long average of what a unit takes (LongUnitTime.h) spans about this
// many stretches of kVoicesWorkAverageSamples (some 0.7 s at 48 kHz): long
// enough that a slow spell of tens of milliseconds moves it little. It tells
// nothing before the first few stretches, where voices just started on cold
// memory.
constexpr int64_t kLongUnitTimeStretches = 64;
constexpr int64_t kLongUnitTimeFirstStretches = 8;

// Voices the quick walk renders in one sample at most: its share of the
// sample's budget at the quick price, as it counts nothing itself.
constexpr int64_t kMaxQuickVoices = kWorkPerEngine / kPriceQuickVoiceSample;

// --- Records ---

// Instance records (box and sequence instances) one voice may hold: far
// above any real call tree, far below a runaway fan-out.
constexpr int32_t kMaxRecordsPerVoice = 4096;

// Instance records of all voices: some 30 MB at most.
constexpr int32_t kMaxRecordsPerEngine = 65536;

// --- Work that kills, redefinitions and resets leave ---

// What one sample spends at most on the work that kills, redefinitions and
// resets leave behind: the trees of killed voices (kPriceRecordEnd a
// record), the calls of a replaced box still to relink, and memory no longer
// used. A kill of every record, or the freeing of a model at the limits,
// takes 10 to 30 ms: spread over some tens of samples, each takes a few
// tenths of a millisecond of it.
constexpr int64_t kLeftoverWorkPerSample = 256 * 1024;

// A budget no work reaches, for work done at once; far from overflowing when
// prices are taken from it.
constexpr int64_t kUnlimitedWork = INT64_MAX / 4;

// One calling sequence whose calls of a replaced box are relinked (its
// index entry moved): 12 to 25 ns a sequence of 16,384 just compiled calling
// one box, some hundred where the sequences lie far apart in memory; each
// call item in it: 2 to 3 ns in a sequence of 200,000, a cache line each when
// items are far apart.
constexpr int64_t kPriceRelinkedSequence = 600;
constexpr int64_t kPriceRelinkedCall = 12;

// One item of a retired box walked for its index entries, or one index entry
// walked (4 ns), and each call in it looked up and taken out (2 to 3 ns in
// an index of a few entries, some hundred in one of many thousand, cold).
constexpr int64_t kPriceWalkedItem = 4;
constexpr int64_t kPriceUnindexedCall = 150;

// One piece of memory freed: an item, an expression node, a record, a map
// node, a box or sequence without its contents, a voice: 10 ns an item of a
// long sequence, 55 ns a piece of 20,000 boxes just compiled, 150 to 250 ns
// a record or a box of a model long out of the caches.
constexpr int64_t kPriceFreedPiece = 150;
