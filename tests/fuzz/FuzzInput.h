// The layout of a fuzz input, shared by the fuzz target and the seed writer.
//
// An input is a saved state as a host hands it over, optionally followed by a
// trailer: bytes after the state's closing zero byte, which the plug-in never
// reads. The trailer picks the pattern operation that runs after the restore
// and its arguments, two bytes per choice, so that a seed can name an
// operation exactly; once the trailer is used up (or when there is none),
// choices come from a generator seeded with the whole input.

#pragma once

#include "processor/PluginProcessor.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace fuzzInput
{
// The bytes after a well-formed state wrapper (magic, length, text, zero byte).
inline std::vector<std::uint8_t> trailerOf (const std::uint8_t* data, std::size_t size)
{
    if (size < 9 || std::memcmp (data, "VC2!", 4) != 0)
        return {};

    const auto length = (std::size_t) data[4] | (std::size_t) data[5] << 8 | (std::size_t) data[6] << 16
                      | (std::size_t) data[7] << 24;
    if (length == 0 || length > size - 9)
        return {};

    return { data + 9 + length, data + size };
}

struct Choices
{
    std::vector<std::uint8_t> bytes;
    std::size_t used = 0;
    std::uint64_t state = 1469598103934665603ull;

    Choices (const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t> trailer = {})
        : bytes (std::move (trailer))
    {
        for (std::size_t i = 0; i < size; ++i)
            state = (state ^ data[i]) * 1099511628211ull;
    }

    int next (int lo, int hi)
    {
        const auto range = (std::uint64_t) (hi - lo + 1);

        if (used + 2 <= bytes.size())
        {
            const auto value = (std::uint64_t) bytes[used] | (std::uint64_t) bytes[used + 1] << 8;
            used += 2;
            return lo + (int) (value % range);
        }

        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return lo + (int) ((state >> 33) % range);
    }
};

// Two trailer bytes that make Choices::next (lo, hi) return value.
inline void appendChoice (std::vector<std::uint8_t>& trailer, int value, int lo)
{
    const auto offset = (unsigned) (value - lo);
    trailer.push_back ((std::uint8_t) (offset & 0xff));
    trailer.push_back ((std::uint8_t) (offset >> 8));
}

struct Operation
{
    const char* name;
    std::function<void (VelmarinoAudioProcessor&, Choices&)> run;
};

// A file the MIDI export operations write to, removed when the process ends.
inline const juce::File& midiExportFile()
{
    static const juce::TemporaryFile file (".mid");
    return file.getFile();
}

// Every pattern operation of the processor, each with arguments drawn from
// valid and invalid indices, ranges and steps. New operations join by adding
// an entry.
inline const std::vector<Operation>& operations()
{
    using P = VelmarinoAudioProcessor;
    static const std::vector<Operation> table {
        { "moveNote", [] (P& p, Choices& c) { p.moveNote (c.next (-1, (int) p.notes.size()), c.next (-5, 140), c.next (-5, 140)); } },
        { "setNoteLength", [] (P& p, Choices& c) { p.setNoteLength (c.next (-1, (int) p.notes.size()), c.next (-5, 140)); } },
        { "toggleNote", [] (P& p, Choices& c) { p.toggleNote (c.next (0, 127), c.next (0, 130)); } },
        { "toggleNoteUndoRedo", [] (P& p, Choices& c) { p.toggleNote (c.next (0, 127), c.next (0, 130)); p.undo(); p.redo(); } },
        { "pitchShiftAndVolume", [] (P& p, Choices& c) { p.setPitchShiftSemitones (c.next (-100, 100)); p.setVolumeLevel ((float) c.next (0, 3)); } },
        { "waveformAndSustain", [] (P& p, Choices& c) { p.setWaveformType (c.next (-1, 5)); p.setSustainLevel ((float) c.next (-1, 2)); } },
        { "envelopeTimes", [] (P& p, Choices& c) { p.setAttackTime ((float) c.next (-1, 6)); p.setDecayTime (c.next (0, 99) * 0.01f); p.setReleaseTime ((float) c.next (-1, 6)); } },
        { "shiftNotes", [] (P& p, Choices& c) { p.shiftNotes (c.next (-3, 3)); } },
        { "duplicateSelection", [] (P& p, Choices& c) { p.duplicateSelection (c.next (-1, 140), c.next (-1, 140), c.next (-1, 40)); } },
        { "doubleLoop", [] (P& p, Choices&) { p.doubleLoop(); } },
        { "randomizeTiming", [] (P& p, Choices& c) { p.randomizeTiming (c.next (-1, 140), c.next (-1, 140)); p.randomizeBassTiming (-1, -1); } },
        { "randomizePitches", [] (P& p, Choices& c) { p.randomizePitches (c.next (-1, 140), c.next (-1, 140)); p.randomizeBassPitches (-1, -1); } },
        { "thinNotes", [] (P& p, Choices& c) { p.thinNotes (c.next (-1, 140), c.next (-1, 140)); } },
        { "setTotalSteps", [] (P& p, Choices& c) { p.setTotalSteps (c.next (-10, 200)); } },
        { "generateRandomNotes", [] (P& p, Choices& c) { p.generateRandomNotes (c.next (-1, 140), c.next (-1, 140), c.next (-2, 30), c.next (-1, 16), c.next (0, 1) == 1); } },
        { "addRandomNotes", [] (P& p, Choices& c) { p.addRandomNotes (c.next (-1, 140), c.next (-1, 140), c.next (0, 20), c.next (-1, 16), c.next (0, 1) == 1); } },
        { "generateBassLine", [] (P& p, Choices& c) { p.generateBassLine ((P::BassTemplate) c.next (0, 4), c.next (-1, 140), c.next (-1, 140)); } },
        { "rootAndScale", [] (P& p, Choices& c) { p.setRootNote (c.next (-20, 150)); p.setCurrentScale (c.next (-2, 20)); } },
        { "pitchRange", [] (P& p, Choices& c) { p.setMinMidiNote (c.next (-10, 140)); p.setMaxMidiNote (c.next (-10, 140)); } },
        { "clearNotes", [] (P& p, Choices& c) { p.clearMainNotes (c.next (-1, 140), c.next (-1, 140)); p.clearBassNotes (c.next (-1, 140), c.next (-1, 140)); } },
        { "clearAllNotesUndoRedo", [] (P& p, Choices&) { p.clearAllNotes(); p.undo(); p.undo(); p.redo(); } },
        { "storeAndLoadPreset", [] (P& p, Choices& c) { const auto slot = c.next (-1, 8); p.storePreset (slot); p.loadPreset (c.next (-1, 8)); } },
        { "loadPreset", [] (P& p, Choices& c) { p.loadPreset (c.next (-1, 8)); } },
        { "writeMidiFile", [] (P& p, Choices& c)
          {
              p.writeMidiFile (midiExportFile().getFullPathName(),
                               c.next (0, 1) == 0 ? MidiExportMode::mainNotes : MidiExportMode::bassUpTwoOctaves);
          } },
    };
    return table;
}

inline int operationIndex (const std::string& name)
{
    const auto& table = operations();
    for (size_t i = 0; i < table.size(); ++i)
        if (name == table[i].name)
            return (int) i;
    return -1;
}
} // namespace fuzzInput
