#pragma once

#include "processor/Note.h"
#include "processor/SettingRanges.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <vector>

namespace velmarino
{
// The steps a pattern operation works on, from the editor's selection (a, b).
//
// With both ends >= 0 the range is min (a, b) .. max (a, b), cut at the loop's
// last step; otherwise it is the whole loop. A selection that lies entirely
// beyond the loop (the grid keeps its selection when the loop gets shorter)
// is an empty range: no note overlaps it and nothing is placed into it.
struct StepRange
{
    int first = 0;          // s
    int last = -1;          // e
    bool selected = false;  // built from a selection rather than the whole loop

    static StepRange fromSelection (int a, int b, int totalSteps) noexcept
    {
        // Ranges never reach past the longest loop, so a damaged loop length
        // cannot make a generator run over millions of steps.
        const auto loopLast = juce::jlimit (0, settingRanges::maxLoopSteps, totalSteps) - 1;

        StepRange range;
        range.selected = a >= 0 && b >= 0;

        if (range.selected)
        {
            range.first = juce::jmin (a, b);
            range.last = juce::jmin (juce::jmax (a, b), loopLast);
        }
        else
        {
            range.first = 0;
            range.last = loopLast;
        }

        return range;
    }

    bool isEmpty() const noexcept { return last < first; }

    // One past the last step.
    int end() const noexcept { return last + 1; }

    int numSteps() const noexcept { return isEmpty() ? 0 : last - first + 1; }

    // The note starts at or before the last step and ends at or after the first.
    bool overlaps (const Note& note) const noexcept
    {
        if (isEmpty())
            return false;

        const auto start = static_cast<juce::int64> (note.startStep);
        const auto lastNoteStep = start + note.durationSteps - 1;
        return start <= last && lastNoteStep >= first;
    }

    // Without a selection every note counts, wherever it lies; with one only
    // the notes that overlap it.
    bool covers (const Note& note) const noexcept
    {
        return ! selected || overlaps (note);
    }
};

// Main notes for the operations that move, thin, copy and clear: every pitch
// outside the bass register.
constexpr bool isMainPitch (int midiNote) noexcept { return ! isBassPitch (midiNote); }

// Sorts the pattern by start step; notes that start together keep their order.
inline void sortByStartStep (std::vector<Note>& pattern)
{
    std::stable_sort (pattern.begin(), pattern.end(), [] (const Note& x, const Note& y)
    {
        return x.startStep < y.startStep;
    });
}
} // namespace velmarino
