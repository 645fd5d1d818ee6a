// Writes one MIDI file through the processor's exporter, for a pattern given
// on the command line:
//     velmarino_midi_export_tool OUT.mid main|bass [PITCH:START:LENGTH:VELOCITY ...]
// Exits 0 when the exporter returned the path, 1 when it returned "" and 2 on
// bad arguments.

#include "processor/PluginProcessor.h"

#include <cstdio>

int main (int argc, char* argv[])
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: %s OUT.mid main|bass [pitch:start:length:velocity ...]\n", argv[0]);
        return 2;
    }

    const juce::String mode (argv[2]);
    if (mode != "main" && mode != "bass")
        return 2;

    juce::ScopedJuceInitialiser_GUI juce;
    VelmarinoAudioProcessor processor;
    processor.notes.clear();

    for (int i = 3; i < argc; ++i)
    {
        juce::StringArray fields;
        fields.addTokens (argv[i], ":", "");
        if (fields.size() != 4)
            return 2;

        processor.notes.push_back ({ fields[0].getIntValue(), fields[1].getIntValue(), fields[2].getIntValue(),
                                     fields[3].getFloatValue() });
    }

    const juce::String path (argv[1]);
    const auto written = processor.writeMidiFile (path, mode == "main" ? MidiExportMode::mainNotes
                                                                       : MidiExportMode::bassUpTwoOctaves);
    return written == path ? 0 : 1;
}
