#pragma once

#include <cstdint>

// Limits that keep any script from freezing the host or exhausting its
// memory. Work is counted in units of about one interpreter step (5 to 10 ns
// on a desktop core; bench/HostileScriptBench measures the worst cases).

// Per voice and sample. Real scripts spend a few dozen units per sample; a
// full 256-item call at each of a dozen levels is about 3,000.
constexpr int32_t kWorkPerVoice = 16384;

// Per sample for all voices and the voice starts of that sample together:
// many voices each under their own budget must not add up to seconds. With
// the one voice that may run past it, a sample stays well under 1 ms.
constexpr int32_t kWorkPerEngine = 32768;

// Samples in a row that may run out of the engine's budget before the
// heaviest voice is stopped: a burst of voice starts catches up within a few.
constexpr int32_t kOverloadedSamples = 16;

// One instance record made: the record, its map nodes and its duration. A
// record costs some 100 ns where the memory is warm, but ten times that
// where it is fresh from the system, as in a voice's first fan-out; the
// weight keeps that case under 1 ms too. Binding adds one unit per variable
// of the record's scope.
constexpr int32_t kWorkPerRecord = 64;

// Items that may print (print, and push onto a full stack): a line of
// output costs far more than an interpreter step.
constexpr int32_t kWorkPerPrint = 64;

// Instance records (box and sequence instances) one voice may hold: far
// above any real call tree, far below a runaway fan-out.
constexpr int32_t kMaxRecordsPerVoice = 4096;

// Instance records of all voices: some 30 MB at most.
constexpr int32_t kMaxRecordsPerEngine = 65536;
