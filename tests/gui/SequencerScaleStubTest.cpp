// TEMPORARY: stands in for the scale test until the scale operations are merged.
#include "processor/PluginProcessor.h"

bool VelmarinoAudioProcessor::isNoteInScale (int midiNote) const
{
    if (currentScale != 1)
        return true;
    const int pc = ((midiNote - rootNote) % 12 + 12) % 12;
    return ((0xAB5 >> pc) & 1) != 0;
}
