#pragma once

// Standard MIDI Files written byte by byte, so that a test states exactly what
// a file holds (deltas, running status, odd divisions, damage).

#include <juce_core/juce_core.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace smf
{
using Bytes = std::vector<std::uint8_t>;

inline void appendBigEndian (Bytes& out, std::uint32_t value, int numBytes)
{
    for (int i = numBytes - 1; i >= 0; --i)
        out.push_back ((std::uint8_t) (value >> (8 * i)));
}

inline void appendVariableLength (Bytes& out, std::uint32_t value)
{
    std::uint8_t groups[5];
    int count = 0;
    do
    {
        groups[count++] = (std::uint8_t) (value & 0x7f);
        value >>= 7;
    } while (value != 0);

    while (count > 0)
    {
        --count;
        out.push_back ((std::uint8_t) (groups[count] | (count > 0 ? 0x80 : 0)));
    }
}

// One track's events; times are absolute ticks, turned into deltas here.
struct Track
{
    Bytes events;
    std::uint32_t lastTick = 0;

    // An event at an absolute tick: the status and data bytes as given (leave
    // the status out to use running status).
    Track& at (std::uint32_t tick, std::initializer_list<std::uint8_t> bytes)
    {
        appendVariableLength (events, tick - lastTick);
        lastTick = tick;
        events.insert (events.end(), bytes);
        return *this;
    }

    // Channel 1..16.
    Track& noteOn (std::uint32_t tick, int key, int velocity, int channel = 1)
    {
        return at (tick, { (std::uint8_t) (0x90 | (channel - 1)), (std::uint8_t) key, (std::uint8_t) velocity });
    }

    Track& noteOff (std::uint32_t tick, int key, int channel = 1)
    {
        return at (tick, { (std::uint8_t) (0x80 | (channel - 1)), (std::uint8_t) key, 0x40 });
    }

    Track& note (std::uint32_t start, std::uint32_t length, int key, int velocity = 100, int channel = 1)
    {
        // Callers give notes in time order within a track.
        noteOn (start, key, velocity, channel);
        return noteOff (start + length, key, channel);
    }

    Track& tempo (std::uint32_t tick, std::uint32_t microsecondsPerQuarter)
    {
        return at (tick, { 0xff, 0x51, 0x03, (std::uint8_t) (microsecondsPerQuarter >> 16),
                           (std::uint8_t) (microsecondsPerQuarter >> 8), (std::uint8_t) microsecondsPerQuarter });
    }

    Track& endOfTrack (std::uint32_t tick)
    {
        return at (tick, { 0xff, 0x2f, 0x00 });
    }

    Track& endOfTrack() { return endOfTrack (lastTick); }
};

inline Bytes chunk (const char* id, const Bytes& body)
{
    Bytes out (id, id + 4);
    appendBigEndian (out, (std::uint32_t) body.size(), 4);
    out.insert (out.end(), body.begin(), body.end());
    return out;
}

// A whole file: the header chunk, then one MTrk chunk per track.
inline Bytes file (int format, std::uint16_t division, const std::vector<Track>& tracks)
{
    Bytes header;
    appendBigEndian (header, (std::uint32_t) format, 2);
    appendBigEndian (header, (std::uint32_t) tracks.size(), 2);
    appendBigEndian (header, division, 2);

    auto out = chunk ("MThd", header);
    for (const auto& track : tracks)
    {
        const auto trackChunk = chunk ("MTrk", track.events);
        out.insert (out.end(), trackChunk.begin(), trackChunk.end());
    }
    return out;
}

inline bool writeTo (const juce::File& target, const Bytes& bytes)
{
    return target.replaceWithData (bytes.data(), bytes.size());
}
} // namespace smf
