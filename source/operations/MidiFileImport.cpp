// Replaces the pattern with the notes of a dropped MIDI file.

#include "processor/PluginProcessor.h"

midiImport::Problem VelmarinoAudioProcessor::importMidiFile (const juce::File& file)
{
    auto read = midiImport::readPattern (file);

    if (! read.succeeded())
        return read.problem;

    pushUndo();
    notes = std::move (read.notes);
    totalSteps = read.totalSteps;

    // As when a preset slot is loaded: nothing of the old pattern keeps
    // sounding, and the audio thread takes the new one at its next block.
    requestSilence();
    publishPattern();
    return midiImport::Problem::none;
}
