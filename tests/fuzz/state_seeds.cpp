// Writes the fuzzer's seeds into a folder: states saved by real instances,
// together covering every element and attribute the state writer produces;
// then one input per pattern operation and one per slot load, each a saved
// state with a trailer that names the operation (see FuzzInput.h).

#include "FuzzInput.h"
#include "SeedFolder.h"
#include "support/StateBlocks.h"

#include <cstdio>

namespace
{
// An instance whose settings all differ from the defaults, with main and bass
// notes, and with every slot filled (slot 5 with an empty pattern).
void fillEverything (VelmarinoAudioProcessor& p)
{
    p.totalSteps = 64;
    p.currentScale = 7;
    p.rootNote = 67;
    p.minMidiNote = 20;
    p.maxMidiNote = 90;
    p.setWaveformType (3);
    p.setAttackTime (0.5f);
    p.setDecayTime (1.25f);
    p.setSustainLevel (0.25f);
    p.setReleaseTime (2.0f);
    p.setPitchShiftSemitones (-12);
    p.setVolumeLevel (1.25f);
    p.isMuted = true;
    p.notes = { { 24, 0, 4, 100.0f }, { 31, 8, 2, 100.0f }, { 60, 3, 1, 100.0f }, { 72, 60, 9, 100.0f }, { 45, 70, 200, 100.0f } };
    p.publishPattern();

    for (int slot = 0; slot < VelmarinoAudioProcessor::numPresetSlots; ++slot)
    {
        auto& preset = p.presets[(size_t) slot];
        preset.notes = slot == 5 ? std::vector<Note>() : std::vector<Note> (p.notes.begin(), p.notes.begin() + 1 + slot % 5);
        preset.currentScale = slot * 2;
        preset.rootNote = 55 + slot;
        preset.totalSteps = 16 + slot * 16;
        preset.waveformType = slot % 4;
        preset.attackTime = 0.01f * (float) slot;
        preset.isMuted = slot % 2 == 1;
        preset.minMidiNote = 29 + slot;
        preset.maxMidiNote = 60 + slot;
        preset.hasData = true;
    }
}
} // namespace

int main (int argc, char* argv[])
{
    const auto seedFolder = seedFolderFromCommandLine (argc, argv);
    if (! seedFolder)
        return 2;
    const auto& folder = *seedFolder;

    int count = 0;
    const auto write = [&] (const juce::String& name, juce::MemoryBlock block, const std::vector<std::uint8_t>& trailer = {})
    {
        block.append (trailer.data(), trailer.size());
        folder.getChildFile (name + ".bin").replaceWithData (block.getData(), block.getSize());
        ++count;
    };

    VelmarinoAudioProcessor fresh;
    write ("state_fresh", savedState (fresh));

    VelmarinoAudioProcessor everything;
    fillEverything (everything);
    const auto full = savedState (everything);
    write ("state_all_slots", full);

    VelmarinoAudioProcessor someSlots;
    fillEverything (someSlots);
    for (int slot : { 1, 2, 4, 6 })
        someSlots.presets[(size_t) slot] = Preset();
    someSlots.notes.clear();
    write ("state_some_slots_no_notes", savedState (someSlots));

    const auto& table = fuzzInput::operations();
    for (int index = 0; index < (int) table.size(); ++index)
    {
        std::vector<std::uint8_t> trailer;
        fuzzInput::appendChoice (trailer, index, 0);
        write (juce::String ("operation_") + table[(size_t) index].name, full, trailer);
    }

    // Every slot, the empty one and both invalid indices.
    for (int slot = -1; slot <= VelmarinoAudioProcessor::numPresetSlots; ++slot)
    {
        std::vector<std::uint8_t> trailer;
        fuzzInput::appendChoice (trailer, fuzzInput::operationIndex ("loadPreset"), 0);
        fuzzInput::appendChoice (trailer, slot, -1);
        write ("load_slot_" + juce::String (slot), slot == 2 ? savedState (someSlots) : full, trailer);
    }

    std::printf ("%d seeds written to %s\n", count, folder.getFullPathName().toRawUTF8());
    return 0;
}
