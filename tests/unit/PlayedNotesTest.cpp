// notesAsPlayed: the pattern's notes as the synthesiser sounds them, where
// notes of one pitch stack, overlap or touch, in any list order.

#include "operations/PlayedNotes.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

// Found by gtest next to Note, private to this file.
static std::ostream& operator<< (std::ostream& os, const Note& n)
{
    return os << "{" << n.midiNote << " " << n.startStep << "+" << n.durationSteps << " v" << n.velocity << "}";
}

namespace
{
Note note (int pitch, int start, int length, float velocity = 100.0f) { return { pitch, start, length, velocity }; }

struct Case
{
    std::string name;
    std::vector<Note> pattern;
    std::vector<Note> played;
};

const std::vector<Case> cases {
    { "empty pattern", {}, {} },
    { "notes of different pitches overlap freely",
      { note (60, 0, 8), note (62, 2, 8), note (64, 2, 1) },
      { note (60, 0, 8), note (62, 2, 8), note (64, 2, 1) } },
    { "separate notes of one pitch stay as they are",
      { note (60, 8, 2), note (60, 0, 3) },
      { note (60, 8, 2), note (60, 0, 3) } },

    // A later start takes the pitch over; the earlier note's end is lost.
    { "pitch 50 on steps 13-15 and 14-16: the first ends where the second starts",
      { note (50, 13, 3), note (50, 14, 3) },
      { note (50, 13, 1), note (50, 14, 3) } },
    { "the same two notes listed the other way round",
      { note (50, 14, 3), note (50, 13, 3) },
      { note (50, 14, 3), note (50, 13, 1) } },
    { "a short note inside a long one ends it, and nothing sounds after the short one",
      { note (48, 0, 16), note (48, 4, 2) },
      { note (48, 0, 4), note (48, 4, 2) } },
    { "each note of a chain of overlaps is cut by the next",
      { note (40, 6, 4), note (40, 0, 4), note (40, 3, 4) },
      { note (40, 6, 4), note (40, 0, 3), note (40, 3, 3) } },
    { "a cut happens only where the later note starts before the earlier one ends",
      { note (40, 0, 4), note (40, 2, 1), note (40, 5, 2) },
      { note (40, 0, 2), note (40, 2, 1), note (40, 5, 2) } },

    // Notes that touch are not cut.
    { "pitch 60 on steps 4-5 and 0-3: touching notes keep their lengths",
      { note (60, 4, 2), note (60, 0, 4) },
      { note (60, 4, 2), note (60, 0, 4) } },

    // On one step the last in list order sounds, with its own length.
    { "three notes of pitch 43 on step 0: only the last listed sounds",
      { note (43, 0, 1), note (43, 0, 3), note (43, 0, 2) },
      { note (43, 0, 2) } },
    { "the last listed of a stack keeps its length even when it is the shortest",
      { note (43, 0, 8), note (43, 0, 1), note (43, 4, 2) },
      { note (43, 0, 1), note (43, 4, 2) } },
    { "a stack is cut by a later start of its pitch",
      { note (43, 2, 1), note (43, 0, 2), note (43, 0, 6) },
      { note (43, 2, 1), note (43, 0, 2) } },
    { "a stack on a later step cuts the note before it and keeps its last",
      { note (55, 4, 1, 90.0f), note (55, 0, 8), note (55, 4, 3, 80.0f) },
      { note (55, 0, 4), note (55, 4, 3, 80.0f) } },

    // Other pitches in between and the list order of what sounds.
    { "other pitches neither cut nor are cut, and the list order is kept",
      { note (50, 14, 3), note (51, 13, 4), note (50, 13, 3), note (49, 14, 1), note (50, 14, 1) },
      { note (51, 13, 4), note (50, 13, 1), note (49, 14, 1), note (50, 14, 1) } },
    { "a bass note and a main note of the same pitch number count as one pitch",
      { note (31, 0, 4, 100.0f), note (31, 2, 4, 64.0f) },
      { note (31, 0, 2, 100.0f), note (31, 2, 4, 64.0f) } },

    // Lengths below one step and far-off values.
    { "notes without length are kept and still cut the note they start in",
      { note (60, 0, 4), note (60, 2, 0) },
      { note (60, 0, 2), note (60, 2, 0) } },
    { "an end beyond the int range does not overflow",
      { note (60, 2, std::numeric_limits<int>::max()), note (60, std::numeric_limits<int>::max(), 1) },
      { note (60, 2, std::numeric_limits<int>::max() - 2), note (60, std::numeric_limits<int>::max(), 1) } },
};
} // namespace

TEST (PlayedNotes, OverlapsOfOnePitchResolveAsPlaybackSoundsThem)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (notesAsPlayed (c.pattern), c.played);
    }
}

TEST (PlayedNotes, ResultHasNoTwoNotesOfOnePitchSoundingAtOnce)
{
    // Dense random patterns on three pitches: whatever the list order, the
    // played notes of a pitch never overlap and start on distinct steps.
    juce::Random random (1234);

    for (int round = 0; round < 200; ++round)
    {
        std::vector<Note> pattern;
        for (int i = random.nextInt (12); --i >= 0;)
            pattern.push_back (note (60 + random.nextInt (3), random.nextInt (16), 1 + random.nextInt (6)));

        const auto played = notesAsPlayed (pattern);
        SCOPED_TRACE (::testing::PrintToString (pattern));

        for (size_t a = 0; a < played.size(); ++a)
            for (size_t b = a + 1; b < played.size(); ++b)
                if (played[a].midiNote == played[b].midiNote)
                {
                    const auto& first = played[a].startStep < played[b].startStep ? played[a] : played[b];
                    const auto& second = &first == &played[a] ? played[b] : played[a];
                    EXPECT_LT (first.startStep, second.startStep);
                    EXPECT_LE (first.startStep + first.durationSteps, second.startStep);
                }
    }
}
