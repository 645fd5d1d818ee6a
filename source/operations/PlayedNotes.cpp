/*
 * Works out which notes of a list actually sound, and where each one stops when a later note of
 * the same pitch takes the pitch over. resolve sorts indices by pitch and start, then compares
 * neighbours once to mark silenced notes and pull end steps in. notesAsPlayed turns that into a
 * list with shortened notes, and soundingLengths turns it into per-index lengths.
 */
#include "operations/PlayedNotes.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace
{
// Per input index, this holds whether the note sounds and the step its sound ends at (one past its
// last step). The end is kept in 64 bits so start plus length cannot overflow.
struct Resolution
{
    std::vector<bool> sounds;
    std::vector<juce::int64> endStep;
};

Resolution resolve (const std::vector<Note>& notes)
{
    // Indices ordered by pitch, then start, then list position: within one
    // pitch, each note is followed by the next note that playback starts.
    std::vector<size_t> order (notes.size());
    std::iota (order.begin(), order.end(), size_t { 0 });
    std::stable_sort (order.begin(), order.end(), [&notes] (size_t a, size_t b)
    {
        if (notes[a].midiNote != notes[b].midiNote)
            return notes[a].midiNote < notes[b].midiNote;
        return notes[a].startStep < notes[b].startStep;
    });

    std::vector<bool> sounds (notes.size(), true);
    std::vector<juce::int64> endStep (notes.size());
    for (size_t i = 0; i < notes.size(); ++i)
        endStep[i] = (juce::int64) notes[i].startStep + notes[i].durationSteps;

    // Comparing adjacent entries is enough, because within one pitch the next entry is the next
    // note to start. Example: pitch 60 at step 0 with length 8, then at step 4, drops the first
    // note's endStep from 8 to 4.
    for (size_t k = 0; k + 1 < order.size(); ++k)
    {
        const auto current = order[k];
        const auto next = order[k + 1];
        if (notes[current].midiNote != notes[next].midiNote)
            continue;

        if (notes[next].startStep == notes[current].startStep)
            sounds[current] = false;                          // the later in list order takes the step
        else if (notes[next].startStep < endStep[current])
            endStep[current] = notes[next].startStep;         // cut where the next one starts
    }

    return { std::move (sounds), std::move (endStep) };
}
} // namespace

std::vector<Note> notesAsPlayed (const std::vector<Note>& notes)
{
    const auto [sounds, endStep] = resolve (notes);

    std::vector<Note> played;
    played.reserve (notes.size());
    for (size_t i = 0; i < notes.size(); ++i)
    {
        if (! sounds[i])
            continue;

        auto note = notes[i];
        // Only a cut shortens a note; a note below one step long can never be cut here.
        if (endStep[i] < (juce::int64) note.startStep + note.durationSteps)
            note.durationSteps = (juce::int32) (endStep[i] - note.startStep);
        played.push_back (note);
    }
    return played;
}

std::vector<juce::int32> soundingLengths (const std::vector<Note>& notes)
{
    const auto [sounds, endStep] = resolve (notes);

    std::vector<juce::int32> lengths (notes.size());
    for (size_t i = 0; i < notes.size(); ++i)
    {
        const auto& note = notes[i];
        // 0 marks a note that another note of its pitch replaces on the same step.
        if (! sounds[i])
            lengths[i] = 0;
        else if (endStep[i] < (juce::int64) note.startStep + note.durationSteps)
            lengths[i] = (juce::int32) (endStep[i] - note.startStep);
        else
            lengths[i] = note.durationSteps;
    }
    return lengths;
}
