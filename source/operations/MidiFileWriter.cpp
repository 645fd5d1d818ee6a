// Writes the pattern as a Standard MIDI File: type 1, one track, 960 ticks per
// quarter note, channel 1, running status. Either the main notes as they are,
// or the bass notes raised by two octaves.

#include "processor/PluginProcessor.h"

#include <cmath>
#include <limits>

namespace
{
constexpr int ticksPerQuarterNote = 960;
constexpr int ticksPerStep = ticksPerQuarterNote / 4;
constexpr int exportChannel = 1;
constexpr int outputBufferSize = 16384;

// The key number a note is written at, or -1 when the mode leaves it out.
int exportKeyFor (int midiNote, MidiExportMode mode) noexcept
{
    if (mode == MidiExportMode::mainNotes)
        return isMainExportPitch (midiNote) ? midiNote : -1;

    return isBassPitch (midiNote) ? juce::jmin (midiNote + 24, 127) : -1;
}

// The velocity truncated to an integer, taken as an unsigned byte and limited
// to 127 (100.0 gives 100). Values beyond the int range saturate first, so the
// truncation is always defined.
juce::uint8 velocityByte (float velocity) noexcept
{
    if (std::isnan (velocity))
        return 0;

    const auto truncated = std::trunc ((double) velocity);
    const auto asInt = truncated >= (double) std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                     : truncated <= (double) std::numeric_limits<int>::min() ? std::numeric_limits<int>::min()
                     : static_cast<int> (truncated);

    return (juce::uint8) juce::jmin (127, (int) static_cast<juce::uint8> (asInt & 0xff));
}
} // namespace

juce::String VelmarinoAudioProcessor::writeMidiFile (const juce::String& path, MidiExportMode mode) const
{
    juce::MidiMessageSequence sequence;

    for (const auto& note : notes)
    {
        const auto key = exportKeyFor (note.midiNote, mode);
        if (key < 0)
            continue;

        const auto keyByte = key & 0x7f;
        const auto startTick = (double) note.startStep * ticksPerStep;
        const auto endTick = ((double) note.startStep + (double) note.durationSteps) * ticksPerStep;

        sequence.addEvent (juce::MidiMessage::noteOn (exportChannel, keyByte, velocityByte (note.velocity))
                               .withTimeStamp (startTick), 0.0);
        sequence.addEvent (juce::MidiMessage::noteOff (exportChannel, keyByte, (juce::uint8) 0)
                               .withTimeStamp (endTick), 0.0);
    }

    sequence.updateMatchedPairs();

    juce::MidiFile midiFile;
    midiFile.addTrack (sequence);
    midiFile.setTicksPerQuarterNote (ticksPerQuarterNote);

    if (! juce::File::isAbsolutePath (path))
        return {};

    // FileOutputStream appends to an existing file; an export must always be a
    // complete file of its own, so an old file of the same name is emptied first.
    juce::FileOutputStream stream (juce::File (path), outputBufferSize);

    if (stream.failedToOpen() || ! stream.setPosition (0) || stream.truncate().failed())
        return {};

    midiFile.writeTo (stream, 1);
    return path;
}
