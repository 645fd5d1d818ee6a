// Fuzz target for the saved state: every input is handed to
// setStateInformation as a host would, then the restored instance plays a few
// blocks with a running transport, runs one pattern operation, plays again,
// and its saved state must read back to the same bytes.

#include "processor/PluginProcessor.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <vector>

namespace
{
struct FakePlayHead : juce::AudioPlayHead
{
    double ppq = 0.0;
    double bpm = 120.0;
    bool looping = false;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (bpm);
        info.setPpqPosition (ppq);
        info.setIsLooping (looping);
        if (looping)
            info.setLoopPoints (LoopPoints { 1.0, 5.0 });
        return info;
    }
};

// A small deterministic stream of choices derived from the input, so that
// every input picks its operation and arguments reproducibly.
struct Choices
{
    std::uint64_t state;

    Choices (const std::uint8_t* data, std::size_t size) : state (1469598103934665603ull)
    {
        for (std::size_t i = 0; i < size; ++i)
            state = (state ^ data[i]) * 1099511628211ull;
    }

    int next (int lo, int hi)
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return lo + (int) ((state >> 33) % (std::uint64_t) (hi - lo + 1));
    }
};

using Operation = std::function<void (VelmarinoAudioProcessor&, Choices&)>;

// The pattern operations one input may run after its restore. Arguments cover
// valid and invalid indices, ranges and steps. New operations of the processor
// join by adding an entry.
const std::vector<Operation>& operations()
{
    static const std::vector<Operation> table {
        [] (auto& p, auto& c) { p.moveNote (c.next (-1, (int) p.notes.size()), c.next (-5, 140), c.next (-5, 140)); },
        [] (auto& p, auto& c) { p.setNoteLength (c.next (-1, (int) p.notes.size()), c.next (-5, 140)); },
        [] (auto& p, auto& c) { p.toggleNote (c.next (0, 127), c.next (0, 130)); },
        [] (auto& p, auto& c) { p.toggleNote (c.next (0, 127), c.next (0, 130)); p.undo(); p.redo(); },
        [] (auto& p, auto& c) { p.setPitchShiftSemitones (c.next (-100, 100)); p.setVolumeLevel ((float) c.next (0, 3)); },
        [] (auto& p, auto& c) { p.setWaveformType (c.next (-1, 5)); p.setSustainLevel ((float) c.next (-1, 2)); },
        [] (auto& p, auto& c) { p.shiftNotes (c.next (-3, 3)); },
        [] (auto& p, auto& c) { p.duplicateSelection (c.next (-1, 140), c.next (-1, 140), c.next (-1, 40)); },
        [] (auto& p, auto&) { p.doubleLoop(); },
        [] (auto& p, auto& c) { p.randomizeTiming (c.next (-1, 140), c.next (-1, 140)); p.randomizeBassTiming (-1, -1); },
        [] (auto& p, auto& c) { p.randomizePitches (c.next (-1, 140), c.next (-1, 140)); p.randomizeBassPitches (-1, -1); },
        [] (auto& p, auto& c) { p.thinNotes (c.next (-1, 140), c.next (-1, 140)); },
        [] (auto& p, auto& c) { p.setTotalSteps (c.next (-10, 200)); },
        [] (auto& p, auto& c) { p.generateRandomNotes (c.next (-1, 140), c.next (-1, 140), c.next (-2, 30), c.next (-1, 16), c.next (0, 1) == 1); },
        [] (auto& p, auto& c) { p.addRandomNotes (-1, -1, c.next (0, 20), -1, false); },
        [] (auto& p, auto& c) { p.generateBassLine ((VelmarinoAudioProcessor::BassTemplate) c.next (0, 4), c.next (-1, 140), c.next (-1, 140)); },
        [] (auto& p, auto& c) { p.setRootNote (c.next (-20, 150)); p.setCurrentScale (c.next (-2, 20)); },
        [] (auto& p, auto& c) { p.setMinMidiNote (c.next (-10, 140)); p.setMaxMidiNote (c.next (-10, 140)); },
        [] (auto& p, auto& c) { p.clearMainNotes (c.next (-1, 140), c.next (-1, 140)); p.clearBassNotes (-1, -1); },
        [] (auto& p, auto& c) { const auto slot = c.next (-1, 8); p.storePreset (slot); p.loadPreset (c.next (-1, 8)); },
        [] (auto& p, auto&) { p.clearAllNotes(); p.undo(); p.undo(); p.redo(); },
    };
    return table;
}

void playBlocks (VelmarinoAudioProcessor& processor, FakePlayHead& head, Choices& choices, int count)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    for (int i = 0; i < count; ++i)
    {
        midi.clear();
        if (choices.next (0, 7) == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, choices.next (0, 127), (juce::uint8) 100), 0);

        const auto numSamples = choices.next (0, 512);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, numSamples);
        processor.processBlock (view, midi);

        // Mostly forward, now and then a jump anywhere (also backwards).
        head.ppq = choices.next (0, 5) == 0 ? choices.next (-8, 200) * 0.25
                                            : head.ppq + numSamples / 24000.0;
        head.looping = choices.next (0, 3) == 0;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return 0;

    Choices choices (data, size);
    FakePlayHead head;
    head.ppq = choices.next (0, 64) * 0.25;

    VelmarinoAudioProcessor processor;
    processor.setPlayHead (&head);
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);

    processor.setStateInformation (data, (int) size);
    playBlocks (processor, head, choices, 4);

    const auto& table = operations();
    table[(std::size_t) choices.next (0, (int) table.size() - 1)] (processor, choices);
    playBlocks (processor, head, choices, 2);

    // Saving and restoring settle after one round: a state written by a
    // restored instance reads back to exactly the same bytes.
    juce::MemoryBlock saved, savedAgain, savedThird;
    processor.getStateInformation (saved);
    VelmarinoAudioProcessor second, third;
    second.setStateInformation (saved.getData(), (int) saved.getSize());
    second.getStateInformation (savedAgain);
    third.setStateInformation (savedAgain.getData(), (int) savedAgain.getSize());
    third.getStateInformation (savedThird);
    if (savedAgain != savedThird)
        std::abort();

    return 0;
}
