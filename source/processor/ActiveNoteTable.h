#pragma once

#include <array>
#include <cstddef>

// The pattern notes the audio thread has started and not yet stopped: MIDI
// note number -> end of the note in beats. One entry per pitch; a new start
// of the same pitch overwrites the entry. Fixed size, so the audio thread
// never allocates; iteration runs in ascending note number.
//
// Besides the end on the pattern's own scale, each entry keeps where the note
// is due to end on the host's timeline, so that a note whose end the
// transport passes by other means than playing through it (a jump forward, a
// change of loop length) is still stopped; and, while the block that started
// it runs, where in that block it started.
class ActiveNoteTable
{
public:
    static constexpr int numPitches = 128;

    // Marks the start of a block: every entry now dates from an earlier one.
    void beginBlock() noexcept
    {
        if (count == 0)
            return;
        for (auto& entry : entries)
            entry.startOffset = -1;
    }

    // A note started in the current block at `startOffset` (after the
    // block's wrap point when `afterWrap`); `dueAt` is the host position of
    // its end.
    void set (int midiNote, double endInBeats, double dueAt, int startOffset, bool afterWrap) noexcept
    {
        if (midiNote < 0 || midiNote >= numPitches)
            return;
        auto& entry = entries[(size_t) midiNote];
        if (! entry.active)
            ++count;
        entry = { true, endInBeats, dueAt, startOffset, afterWrap };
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
    double dueAt (int midiNote) const noexcept { return entries[(size_t) midiNote].dueAt; }
    bool startedAfterWrap (int midiNote) const noexcept { return entries[(size_t) midiNote].afterWrap; }

    // The offset of the note's start in the current block, or -1 when an
    // earlier block started it.
    int startOffset (int midiNote) const noexcept
    {
        return contains (midiNote) ? entries[(size_t) midiNote].startOffset : -1;
    }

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
        double dueAt = 0.0;
        int startOffset = -1;
        bool afterWrap = false;
    };

    std::array<Entry, numPitches> entries {};
    int count = 0;
};
