// Writes the MIDI file fuzzer's seeds into a folder: files written by the
// plug-in's own export ("main midi" and "bass midi +2oct") from patterns of
// several shapes and loop lengths.

#include "SeedFolder.h"
#include "processor/PluginProcessor.h"

#include <cstdio>

int main (int argc, char* argv[])
{
    const auto seedFolder = seedFolderFromCommandLine (argc, argv);
    if (! seedFolder)
        return 2;
    const auto& folder = *seedFolder;

    VelmarinoAudioProcessor processor;
    const std::vector<std::vector<Note>> patterns {
        { { 60, 0, 1, 100.0f } },
        { { 60, 0, 4, 100.0f }, { 64, 4, 4, 100.0f }, { 67, 8, 8, 100.0f }, { 24, 0, 16, 100.0f } },
        { { 30, 3, 2, 127.0f }, { 31, 5, 1, 1.0f }, { 84, 15, 40, 64.0f }, { 107, 31, 1, 100.0f } },
        { { 48, 0, 2, 100.0f }, { 48, 2, 2, 90.0f }, { 48, 4, 2, 80.0f }, { 55, 100, 28, 70.0f }, { 20, 127, 3, 100.0f } },
    };

    int index = 0;
    for (const auto& pattern : patterns)
    {
        processor.notes = pattern;
        for (const auto mode : { MidiExportMode::mainNotes, MidiExportMode::bassUpTwoOctaves })
        {
            const auto file = folder.getChildFile ("seed" + juce::String (index++) + ".mid");
            if (processor.writeMidiFile (file.getFullPathName(), mode).isEmpty())
                return 1;
        }
    }

    // A pattern of many notes, 16 per step over 128 steps.
    processor.notes.clear();
    for (int step = 0; step < 128; ++step)
        for (int k = 0; k < 16; ++k)
            processor.notes.push_back ({ 30 + (step * 7 + k * 5) % 60, step, 1 + k % 3, 100.0f });

    const auto many = folder.getChildFile ("seed" + juce::String (index) + ".mid");
    return processor.writeMidiFile (many.getFullPathName(), MidiExportMode::mainNotes).isEmpty() ? 1 : 0;
}
