// Writes states saved by real instances into a folder, as the fuzzer's seeds.

#include "processor/PluginProcessor.h"

#include <cstdio>

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    if (! folder.createDirectory())
        return 1;

    int count = 0;
    const auto save = [&] (VelmarinoAudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        folder.getChildFile ("state_" + juce::String (count++) + ".bin").replaceWithData (block.getData(), block.getSize());
    };

    VelmarinoAudioProcessor fresh;
    save (fresh);

    VelmarinoAudioProcessor edited;
    edited.totalSteps = 64;
    edited.currentScale = 7;
    edited.rootNote = 67;
    edited.minMidiNote = 20;
    edited.maxMidiNote = 90;
    edited.setWaveformType (3);
    edited.setAttackTime (0.5f);
    edited.setSustainLevel (0.25f);
    edited.setPitchShiftSemitones (-12);
    edited.setVolumeLevel (1.25f);
    edited.isMuted = true;
    edited.notes = { { 24, 0, 4, 100.0f }, { 31, 8, 2, 100.0f }, { 60, 3, 1, 100.0f }, { 72, 60, 9, 100.0f } };
    save (edited);

    for (int slot : { 0, 3, 7 })
    {
        auto& preset = edited.presets[(size_t) slot];
        preset.notes = edited.notes;
        preset.totalSteps = 16 + slot * 8;
        preset.minMidiNote = 29 + slot;
        preset.hasData = true;
    }
    save (edited);

    edited.notes.clear();
    save (edited);

    std::printf ("%d seed states written to %s\n", count, folder.getFullPathName().toRawUTF8());
    return 0;
}
