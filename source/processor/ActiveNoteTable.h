#pragma once

#include <array>
#include <cstddef>

// The pattern notes the audio thread has started and not yet stopped: MIDI
// note number -> end of the note in beats. One entry per pitch; a new start
// of the same pitch overwrites the entry. Fixed size, so the audio thread
// never allocates; iteration runs in ascending note number.
class ActiveNoteTable
{
public:
    static constexpr int numPitches = 128;

    void set (int midiNote, double endInBeats) noexcept
    {
        if (midiNote < 0 || midiNote >= numPitches)
            return;
        auto& entry = entries[(size_t) midiNote];
        if (! entry.active)
            ++count;
        entry = { true, endInBeats };
    }

    void erase (int midiNote) noexcept
    {
        if (midiNote < 0 || midiNote >= numPitches || ! entries[(size_t) midiNote].active)
            return;
        entries[(size_t) midiNote].active = false;
        --count;
    }

    void clear() noexcept
    {
        for (auto& entry : entries)
            entry.active = false;
        count = 0;
    }

    bool contains (int midiNote) const noexcept
    {
        return midiNote >= 0 && midiNote < numPitches && entries[(size_t) midiNote].active;
    }

    double endOf (int midiNote) const noexcept { return entries[(size_t) midiNote].end; }
    int size() const noexcept { return count; }
    bool empty() const noexcept { return count == 0; }

    // Calls fn (midiNote, end) for every entry in ascending note number.
    template <typename Fn>
    void forEach (Fn&& fn) const
    {
        if (count == 0)
            return;
        for (int note = 0; note < numPitches; ++note)
            if (entries[(size_t) note].active)
                fn (note, entries[(size_t) note].end);
    }

private:
    struct Entry
    {
        bool active = false;
        double end = 0.0;
    };

    std::array<Entry, numPitches> entries {};
    int count = 0;
};
