#include "operations/MidiFileReader.h"

#include "operations/PlayedNotes.h"

#include <array>
#include <utility>

namespace midiImport
{
namespace
{
// Imported notes may reach past the loop, but not absurdly far: sums of start
// and length, and lengths times the writer's 240 ticks per step, stay in int.
constexpr juce::int64 maxNoteLength = 1 << 16;

constexpr int numChannels = 16;
constexpr int numKeys = 128;

// Bounds-checked big-endian reading of a byte range. Every read past the end
// fails and leaves the reader failed; nothing is ever read outside the range.
class ByteReader
{
public:
    ByteReader (const juce::uint8* start, size_t size) noexcept : data (start), numBytes (size) {}

    bool failed() const noexcept         { return hasFailed; }
    bool atEnd() const noexcept          { return position >= numBytes; }
    size_t remaining() const noexcept    { return numBytes - position; }

    juce::uint8 readByte() noexcept
    {
        if (atEnd())
        {
            hasFailed = true;
            return 0;
        }
        return data[position++];
    }

    juce::uint8 peekByte() const noexcept { return atEnd() ? 0 : data[position]; }

    juce::uint32 readBigEndian (int numBytesToRead) noexcept
    {
        juce::uint32 value = 0;
        for (int i = 0; i < numBytesToRead; ++i)
            value = (value << 8) | readByte();
        return value;
    }

    // A variable-length quantity: at most four bytes, seven bits each.
    juce::uint32 readVariableLength() noexcept
    {
        juce::uint32 value = 0;
        for (int i = 0; i < 4; ++i)
        {
            const auto byte = readByte();
            value = (value << 7) | (byte & 0x7fu);
            if ((byte & 0x80) == 0)
                return value;
        }
        hasFailed = true;
        return 0;
    }

    // A sub-range of the next `length` bytes, which are skipped here.
    ByteReader take (size_t length) noexcept
    {
        if (length > remaining())
        {
            hasFailed = true;
            return { data, 0 };
        }
        ByteReader part (data + position, length);
        position += length;
        return part;
    }

    void skip (size_t length) noexcept { take (length); }

private:
    const juce::uint8* data;
    size_t numBytes;
    size_t position = 0;
    bool hasFailed = false;
};

// Ticks to steps, rounded to the nearest step (halves up). With ticks below
// 2^59 and a division of 1..32767 nothing overflows.
juce::int64 ticksToSteps (juce::int64 ticks, int ticksPerQuarterNote) noexcept
{
    const auto twiceDivision = 2 * (juce::int64) ticksPerQuarterNote;
    return (ticks * 2 * stepsPerQuarterNote + ticksPerQuarterNote) / twiceDivision;
}

// Tick counts stop growing here, far past the longest loop, so that no sum or
// product of ticks overflows whatever deltas a file holds.
constexpr juce::int64 maxTick = (juce::int64) 1 << 48;

// The notes of all tracks in file order, in steps, before fitting.
class NoteCollector
{
public:
    explicit NoteCollector (int division) : ticksPerQuarterNote (division)
    {
        for (auto& channel : sounding)
            channel.fill (notSounding);
    }

    Problem problem = Problem::none;
    bool sawAnyNote = false;
    std::vector<Note> notes;   // those starting before step maxLoopLength

    void noteOn (int channel, int key, int velocity, juce::int64 tick)
    {
        noteOff (channel, key, tick);   // a key struck again ends its sounding note
        sawAnyNote = true;
        struckInTrack.push_back ({ channel, key });

        const auto startStep = ticksToSteps (tick, ticksPerQuarterNote);
        if (startStep >= maxLoopLength)
        {
            sounding[(size_t) channel][(size_t) key] = soundingOutsideLoop;
            return;
        }

        if ((int) notes.size() >= maxNotes)
        {
            problem = Problem::tooManyNotes;
            return;
        }

        sounding[(size_t) channel][(size_t) key] = (int) notes.size();
        startTicks.push_back (tick);
        notes.push_back ({ (juce::int32) key, (juce::int32) startStep, 1, (float) velocity });
    }

    void noteOff (int channel, int key, juce::int64 tick) noexcept
    {
        auto& index = sounding[(size_t) channel][(size_t) key];
        if (index >= 0)
        {
            const auto length = ticksToSteps (tick - startTicks[(size_t) index], ticksPerQuarterNote);
            notes[(size_t) index].durationSteps = (juce::int32) juce::jlimit ((juce::int64) 1, maxNoteLength, length);
        }
        index = notSounding;
    }

    // Notes still sounding at the end of a track end there; the next track
    // starts with no key sounding.
    void endTrack (juce::int64 tick) noexcept
    {
        for (const auto& [channel, key] : struckInTrack)
            noteOff (channel, key, tick);
        struckInTrack.clear();
    }

private:
    static constexpr int notSounding = -1;
    static constexpr int soundingOutsideLoop = -2;

    int ticksPerQuarterNote;
    std::vector<juce::int64> startTicks;
    // Per channel and key: the index into `notes` of the sounding note, or
    // one of the two markers above.
    std::array<std::array<int, numKeys>, numChannels> sounding {};
    std::vector<std::pair<int, int>> struckInTrack;
};

// Reads one track's events; false when the track is damaged.
bool readTrack (ByteReader track, NoteCollector& collector)
{
    juce::int64 tick = 0;
    int runningStatus = 0;

    while (! track.atEnd() && collector.problem == Problem::none)
    {
        tick = juce::jmin (maxTick, tick + (juce::int64) track.readVariableLength());

        int status = track.peekByte();
        if (status >= 0x80)
            track.readByte();
        else if (runningStatus != 0)
            status = runningStatus;
        else
            return false;   // a data byte where an event must begin

        if (status == 0xff)   // meta event
        {
            const auto type = track.readByte();
            track.skip (track.readVariableLength());
            runningStatus = 0;
            if (type == 0x2f)
                break;        // end of track
        }
        else if (status == 0xf0 || status == 0xf7)   // system exclusive
        {
            track.skip (track.readVariableLength());
            runningStatus = 0;
        }
        else if (status >= 0xf0)
        {
            return false;     // no other system message belongs in a file
        }
        else
        {
            runningStatus = status;
            const auto kind = status & 0xf0;
            const auto channel = status & 0x0f;
            const auto numDataBytes = (kind == 0xc0 || kind == 0xd0) ? 1 : 2;
            const int first = track.readByte();
            const int second = numDataBytes == 2 ? track.readByte() : 0;

            if (((first | second) & 0x80) != 0)
                return false;

            if (kind == 0x90 && second > 0)
                collector.noteOn (channel, first, second, tick);
            else if (kind == 0x80 || kind == 0x90)
                collector.noteOff (channel, first, tick);
        }

        if (track.failed())
            return false;
    }

    collector.endTrack (tick);
    return ! track.failed();
}

// Moves a pitch by whole octaves into the rows the grid shows.
int foldIntoGrid (int pitch) noexcept
{
    while (pitch > highestPitch)
        pitch -= 12;
    while (pitch < lowestPitch)
        pitch += 12;
    return pitch;
}

ReadPattern fitToPattern (std::vector<Note> notes)
{
    ReadPattern result;
    int lastStart = 0;

    for (auto& note : notes)
    {
        note.midiNote = foldIntoGrid (note.midiNote);
        lastStart = juce::jmax (lastStart, (int) note.startStep);
    }

    result.notes = notesAsPlayed (notes);
    result.totalSteps = (lastStart / loopLengthUnit + 1) * loopLengthUnit;
    return result;
}

ReadPattern failure (Problem problem)
{
    ReadPattern result;
    result.problem = problem;
    return result;
}
} // namespace

ReadPattern readPattern (const void* fileData, size_t numBytes)
{
    if ((juce::int64) numBytes > maxFileBytes)
        return failure (Problem::tooLarge);

    ByteReader file (static_cast<const juce::uint8*> (fileData), fileData != nullptr ? numBytes : 0);

    if (file.readBigEndian (4) != 0x4d546864)   // "MThd"
        return failure (Problem::notAMidiFile);

    const auto headerLength = file.readBigEndian (4);
    auto header = file.take (headerLength);
    const auto format = header.readBigEndian (2);
    const auto numTracks = header.readBigEndian (2);
    const auto division = header.readBigEndian (2);

    if (file.failed() || header.failed() || headerLength < 6)
        return failure (Problem::notAMidiFile);
    if (format > 2 || (format == 0 && numTracks != 1))
        return failure (Problem::notAMidiFile);
    if (format == 2)
        return failure (Problem::unsupportedType);
    if ((division & 0x8000) != 0)
        return failure (Problem::timeCodeDivision);
    if (division == 0)
        return failure (Problem::notAMidiFile);

    NoteCollector collector ((int) division);

    for (juce::uint32 tracksRead = 0; tracksRead < numTracks;)
    {
        const auto chunkType = file.readBigEndian (4);
        const auto chunkLength = file.readBigEndian (4);
        auto chunk = file.take (chunkLength);

        if (file.failed())
            return failure (Problem::notAMidiFile);

        if (chunkType != 0x4d54726b)   // not "MTrk": a chunk of another kind is skipped
            continue;

        if (! readTrack (chunk, collector))
            return failure (Problem::notAMidiFile);
        if (collector.problem != Problem::none)
            return failure (collector.problem);

        ++tracksRead;
    }

    if (! collector.sawAnyNote)
        return failure (Problem::noNotes);
    if (collector.notes.empty())
        return failure (Problem::notesPastLoop);

    return fitToPattern (std::move (collector.notes));
}

ReadPattern readPattern (const juce::File& file)
{
    if (! file.existsAsFile())
        return failure (Problem::cannotOpen);
    if (file.getSize() > maxFileBytes)
        return failure (Problem::tooLarge);

    juce::MemoryBlock contents;
    if (! file.loadFileAsData (contents))
        return failure (Problem::cannotOpen);

    return readPattern (contents.getData(), contents.getSize());
}

juce::String describe (Problem problem)
{
    switch (problem)
    {
        case Problem::none:             return {};
        case Problem::cannotOpen:       return "This file could not be opened.";
        case Problem::tooLarge:         return "This MIDI file is too large: files up to 4 MB can be imported.";
        case Problem::notAMidiFile:     return "This file is not a MIDI file that can be read, or it is damaged.";
        case Problem::unsupportedType:  return "This MIDI file holds separate patterns (type 2); save it as type 0 or 1.";
        case Problem::timeCodeDivision: return "This MIDI file counts time in video frames, not in beats, "
                                               "so its notes cannot be placed on the grid.";
        case Problem::noNotes:          return "This MIDI file has no notes.";
        case Problem::notesPastLoop:    return "All notes of this MIDI file start after bar 8, past the longest loop.";
        case Problem::tooManyNotes:     return "This MIDI file has too many notes: up to 10,000 can be imported.";
    }
    return {};
}

bool hasMidiFileExtension (const juce::File& file)
{
    return file.hasFileExtension ("mid;midi;smf");
}
} // namespace midiImport
