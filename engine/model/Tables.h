#pragma once

// Process-wide lookup tables: 65,536 sine values over one cycle and the
// frequencies of MIDI notes 0 to 255. Every engine constructor calls
// InitLookupTables; the tables are filled once per process and never written
// again, so engines on other threads may read them meanwhile.
void InitLookupTables();

// Sine of a phase counted in whole cycles; wraps at every cycle, negative
// phases included. A phase of 32,768 cycles or more (or NaN) reads entry 0.
double LookupSine(float phase);

// Frequency of a MIDI note. Note 0 is 0 Hz; notes outside 0 to 255 are
// clamped into the table.
double GetNoteFrequency(int note);
