// Writes the pattern as a Standard MIDI File: type 1, one track, 960 ticks per
// quarter note, channel 1, running status, the track one loop long. Either the
// main notes as they are, or the bass notes raised by two octaves; in both,
// the notes as playback sounds them.

#include "operations/PlayedNotes.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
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

// The notes the mode writes, each with its key number in place of its pitch,
// so that overlaps are resolved per key of the file.
std::vector<Note> notesAtTheirKeys (const std::vector<Note>& notes, MidiExportMode mode)
{
    std::vector<Note> keyed;
    keyed.reserve (notes.size());

    for (auto note : notes)
    {
        const auto key = exportKeyFor (note.midiNote, mode);
        if (key < 0)
            continue;

        note.midiNote = key & 0x7f;
        keyed.push_back (note);
    }

    return keyed;
}

// Note-on and note-off events in time order; events of one tick keep the order
// in which they were added (the order juce::MidiMessageSequence::addEvent gives).
std::vector<juce::MidiMessage> noteEventsInTimeOrder (const std::vector<Note>& keyedNotes)
{
    std::vector<juce::MidiMessage> events;
    events.reserve (keyedNotes.size() * 2);

    for (const auto& note : keyedNotes)
    {
        // A note without length sounds as nothing: its note-on and note-off
        // fall on the same sample.
        if (note.durationSteps < 1)
            continue;

        const auto startTick = (double) note.startStep * ticksPerStep;
        const auto endTick = ((double) note.startStep + (double) note.durationSteps) * ticksPerStep;

        events.push_back (juce::MidiMessage::noteOn (exportChannel, note.midiNote, velocityByte (note.velocity))
                              .withTimeStamp (startTick));
        events.push_back (juce::MidiMessage::noteOff (exportChannel, note.midiNote, (juce::uint8) 0)
                              .withTimeStamp (endTick));
    }

    std::stable_sort (events.begin(), events.end(), [] (const auto& a, const auto& b)
    {
        return a.getTimeStamp() < b.getTimeStamp();
    });

    return events;
}

// Where one note of a key ends on the tick where the next one starts, the
// note-off must come first: a reader taking the events in file order would
// otherwise see a note of no length and then a stray note-off. Each such
// note-off moves to just before that note-on; every other event keeps its place.
void putNoteOffsBeforeNoteOnsOfTheirKey (std::vector<juce::MidiMessage>& events)
{
    for (size_t on = 0; on < events.size(); ++on)
    {
        if (! events[on].isNoteOn (true))
            continue;

        for (auto later = on + 1; later < events.size() && events[later].getTimeStamp() == events[on].getTimeStamp(); ++later)
        {
            if (events[later].isNoteOff (false) && events[later].getNoteNumber() == events[on].getNoteNumber())
            {
                const auto first = events.begin() + (std::ptrdiff_t) on;
                std::rotate (first, events.begin() + (std::ptrdiff_t) later, events.begin() + (std::ptrdiff_t) later + 1);
                break;
            }
        }
    }
}
} // namespace

juce::String VelmarinoAudioProcessor::writeMidiFile (const juce::String& path, MidiExportMode mode) const
{
    // Resolving the overlaps before the events exist keeps the sequence from
    // doing it: its matching of note-ons to note-offs would end a note at the
    // next note-on of its key and leave the overlapped note-off as a stray.
    auto events = noteEventsInTimeOrder (notesAsPlayed (notesAtTheirKeys (notes, mode)));
    putNoteOffsBeforeNoteOnsOfTheirKey (events);

    juce::MidiMessageSequence sequence;

    for (const auto& event : events)
        sequence.addEvent (event, 0.0);   // lands after the events of its tick: the order above is kept

    sequence.updateMatchedPairs();   // pairs each note-on with its own note-off, which now follows it

    // Hosts take an imported clip's length from the end of its track: the
    // track ends with the loop, or with the last note-off of a note that
    // reaches past it, so that a clip repeats in time with the pattern.
    const auto loopEndTick = (double) juce::jmax (0, totalSteps) * ticksPerStep;
    const auto lastEventTick = events.empty() ? 0.0 : events.back().getTimeStamp();
    sequence.addEvent (juce::MidiMessage::endOfTrack().withTimeStamp (juce::jmax (loopEndTick, lastEventTick)));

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
