#pragma once

#include "processor/Note.h"
#include "processor/SettingRanges.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <vector>

// Reads a Standard MIDI File (type 0 or 1, ticks-per-quarter division) and
// fits its notes to a pattern of the step grid:
// - a step is a sixteenth note; starts and lengths are rounded to the nearest
//   step, lengths to at least one step;
// - notes starting at step 128 or later are left out; the loop length is the
//   smallest multiple of 16 steps (16..128) that holds every start;
// - pitches move by whole octaves into 12..84, the rows the grid shows;
// - velocities are the file's;
// - notes of one pitch that overlap are resolved as playback resolves them.
// Notes come from every track and channel; a note-on of a key that already
// sounds on its channel ends the sounding one, as on a synthesiser. Tempo,
// time signature and every other event are ignored.
//
// The reader never reads outside the bytes it is given and takes time in
// proportion to their size.
namespace midiImport
{
// Limits on what an import takes in.
constexpr juce::int64 maxFileBytes = 4 * 1024 * 1024;
constexpr int maxNotes = 10000;
constexpr int stepsPerQuarterNote = 4;
// A loop is a whole number of 16-step bars, within the processor's loop range.
constexpr int loopLengthUnit = settingRanges::minLoopSteps;
constexpr int maxLoopLength = settingRanges::maxLoopSteps;
// The pitches the step grid shows (its bottom and top rows).
constexpr int lowestPitch = lowestBassPitch;
constexpr int highestPitch = 84;

enum class Problem
{
    none,
    cannotOpen,         // missing or unreadable file
    tooLarge,           // more than maxFileBytes
    notAMidiFile,       // not a Standard MIDI File, or damaged
    unsupportedType,    // type 2 (independent patterns)
    timeCodeDivision,   // timed in SMPTE frames instead of beats
    noNotes,            // no note at all
    notesPastLoop,      // every note starts at step 128 or later
    tooManyNotes        // more than maxNotes notes would enter the pattern
};

// A pattern read from a file, or why there is none.
struct ReadPattern
{
    Problem problem = Problem::none;
    std::vector<Note> notes;
    int totalSteps = loopLengthUnit;

    bool succeeded() const noexcept { return problem == Problem::none; }
};

ReadPattern readPattern (const void* fileData, size_t numBytes);
ReadPattern readPattern (const juce::File& file);

// A short sentence for the musician saying why a file was not taken.
juce::String describe (Problem problem);

// The file names the grid takes for a drop: .mid, .midi and .smf.
bool hasMidiFileExtension (const juce::File& file);
} // namespace midiImport
