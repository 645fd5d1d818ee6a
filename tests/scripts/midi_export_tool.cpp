// Writes a MIDI file through the processor's exporter, for a pattern given on
// the command line:
//     velmarino_midi_export_tool OUT.mid main|bass [--steps=A-B] [PITCH:START:LENGTH:VELOCITY ...]
// With --steps, the pattern is written once for every loop length A..B, into
// OUT-<length>.mid; otherwise once, with the default loop, into OUT.mid.
// Exits 0 when the exporter returned every path, 1 when it returned "" and 2
// on bad arguments.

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

    auto firstLoopLength = processor.totalSteps, lastLoopLength = processor.totalSteps;
    auto firstNoteArgument = 3;

    if (argc > 3 && juce::String (argv[3]).startsWith ("--steps="))
    {
        const auto range = juce::String (argv[3]).fromFirstOccurrenceOf ("=", false, false);
        firstLoopLength = range.upToFirstOccurrenceOf ("-", false, false).getIntValue();
        lastLoopLength = range.fromFirstOccurrenceOf ("-", false, false).getIntValue();
        if (firstLoopLength < 1 || lastLoopLength < firstLoopLength)
            return 2;
        ++firstNoteArgument;
    }

    for (int i = firstNoteArgument; i < argc; ++i)
    {
        juce::StringArray fields;
        fields.addTokens (argv[i], ":", "");
        if (fields.size() != 4)
            return 2;

        processor.notes.push_back ({ fields[0].getIntValue(), fields[1].getIntValue(), fields[2].getIntValue(),
                                     fields[3].getFloatValue() });
    }

    const juce::String out (argv[1]);
    const auto exportMode = mode == "main" ? MidiExportMode::mainNotes : MidiExportMode::bassUpTwoOctaves;
    const auto isRange = firstNoteArgument == 4;

    for (auto loopLength = firstLoopLength; loopLength <= lastLoopLength; ++loopLength)
    {
        processor.totalSteps = loopLength;
        const auto path = isRange ? out.upToLastOccurrenceOf (".mid", false, false) + "-" + juce::String (loopLength) + ".mid"
                                  : out;
        if (processor.writeMidiFile (path, exportMode) != path)
            return 1;
    }

    return 0;
}
