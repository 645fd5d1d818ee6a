/*
 * Checks the seeded note generators by replaying their random draws. Each test seeds the generator
 * handed to the operation and a second reference generator with the same value. It then calls
 * randomInt and the processor's pitch drawers on the reference, in the order the operation must
 * use them. Mono lines must tile their range without gaps and free notes must stay inside it. New
 * must clear main notes (pitch 32 and up) of the range while Add keeps them, bass templates must
 * repeat per 16-step block and replace only bass notes, and the initial pattern must keep its
 * start and length draws. One fixture processor serves every case of a test, so the cases reset
 * notes, undo history and loop length themselves.
 */
#include "support/Seeds.h"
#include "operations/SeededOperations.h"
#include "processor/PluginProcessor.h"
#include "processor/RandomDraw.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace
{
using BassTemplate = VelmarinoAudioProcessor::BassTemplate;
using Span = std::pair<int, int>;   // start step, length

// Passed as the length to ask for drawn lengths; the tests then expect randomInt (reference, 4) +
// 1, a length of 1 to 4 steps.
constexpr int randomLength = -1;

// Gives each test a processor whose pattern is emptied first, so the notes checked are only those
// the call under test adds.
class RandomGenerationTest : public ::testing::Test
{
protected:
    void SetUp() override { processor.notes.clear(); }

    // The notes added after the first `keep` notes, as (start, length).
    std::vector<Span> addedSpans (size_t keep) const
    {
        std::vector<Span> spans;
        // Returns an empty list when keep is at or past the end; with 8 notes and keep 4 it
        // returns the last four, in stored order.
        for (size_t i = keep; i < processor.notes.size(); ++i)
            spans.emplace_back (processor.notes[i].startStep, processor.notes[i].durationSteps);
        return spans;
    }

    VelmarinoAudioProcessor processor;
};

} // namespace

//==============================================================================
TEST_F (RandomGenerationTest, MonoLinesAreGaplessFromTheRangeStart)
{
    // a and b are the selection ends, -1 meaning the whole loop, and length is the note length in
    // steps.
    struct Case { const char* what; int totalSteps; int a; int b; int length; std::vector<Span> expected; };
    // Traced: 3..7 holds 5 steps, so 2-step notes start at 3 and 5, and a third at 7 would end at
    // 8, outside. 0..9 holds 10 steps, too few for one 16-step note. With a 16-step loop, 8..40 is
    // cut to 8..15, room for two 4-step notes. The whole-loop cases give 16 notes although 12 is
    // passed as the count, so a mono line fills its range whatever the count.
    const std::vector<Case> cases {
        { "1/8mono, whole loop", 32, -1, -1, 2,
          { { 0, 2 }, { 2, 2 }, { 4, 2 }, { 6, 2 }, { 8, 2 }, { 10, 2 }, { 12, 2 }, { 14, 2 },
            { 16, 2 }, { 18, 2 }, { 20, 2 }, { 22, 2 }, { 24, 2 }, { 26, 2 }, { 28, 2 }, { 30, 2 } } },
        { "1/8mono over 3..7 leaves step 7 empty", 32, 3, 7, 2, { { 3, 2 }, { 5, 2 } } },
        { "selection given backwards", 32, 7, 3, 2, { { 3, 2 }, { 5, 2 } } },
        { "1mono over 0..9 adds nothing", 32, 0, 9, 16, {} },
        { "1/16mono on one step", 32, 5, 5, 1, { { 5, 1 } } },
        { "1mono over a whole 128-step loop", 128, -1, -1, 16,
          { { 0, 16 }, { 16, 16 }, { 32, 16 }, { 48, 16 }, { 64, 16 }, { 80, 16 }, { 96, 16 }, { 112, 16 } } },
        { "1/4mono over a selection reaching past the loop end", 16, 8, 40, 4, { { 8, 4 }, { 12, 4 } } },
        { "selection entirely beyond a shortened loop", 16, 20, 30, 1, {} },
        { "a length of 0 counts as 1", 16, 0, 2, 0, { { 0, 1 }, { 1, 1 }, { 2, 1 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        processor.notes.clear();
        // Cleared so that the single undo entry checked below is the one this call pushes.
        processor.undoStack.clear();
        // The loop length bounds a selection that reaches past it, as in the 8..40 and 20..30
        // cases.
        processor.totalSteps = c.totalSteps;

        // A fixed seed: for a mono line of a given length the spans do not depend on the draws,
        // only the pitches do.
        juce::Random random (3);
        velmarino::seeded::addRandomNotes (processor, random, c.a, c.b, 12, c.length, true);

        EXPECT_EQ (addedSpans (0), c.expected);
        // One undo entry is expected even when nothing is added, as in the 0..9 and 20..30 cases.
        EXPECT_EQ (processor.undoStack.size(), 1u);
        for (const auto& n : processor.notes)
        {
            // Every note must have velocity 100 and a pitch within 36..54 that lies in the current
            // scale.
            EXPECT_EQ (n.velocity, 100.0f);
            EXPECT_GE (n.midiNote, 36);
            EXPECT_LE (n.midiNote, 54);
            EXPECT_TRUE (processor.isNoteInScale (n.midiNote));
        }
    }
}

TEST_F (RandomGenerationTest, RandomLengthMonoLineSharesOneDrawnLength)
{
    // Collects the drawn lengths over the seeds; 40 seeds must reach all four values, checked at
    // the end.
    std::set<int> lengthsSeen;

    for (juce::int64 seed = 1; seed <= 40; ++seed)
    {
        processor.notes.clear();
        // random is consumed by the operation; reference replays the same sequence, so the
        // expected values come from the same draws.
        juce::Random random (seedFor (seed)), reference (seedFor (seed));
        // The range 2..25 holds 24 steps.
        velmarino::seeded::addRandomNotes (processor, random, 2, 25, 12, randomLength, true);

        // The length is the first draw; then one pitch per note.
        const auto length = randomInt (reference, 4) + 1;
        lengthsSeen.insert (length);

        // 24 is divisible by 1, 2, 3 and 4, so each drawn length fills the range exactly: length 3
        // gives 8 notes at 2, 5, ..., 23.
        const auto count = 24 / length;
        ASSERT_EQ ((int) processor.notes.size(), count);
        for (int i = 0; i < count; ++i)
        {
            const auto& n = processor.notes[(size_t) i];
            EXPECT_EQ (n.startStep, 2 + i * length);
            EXPECT_EQ (n.durationSteps, length);
            // One pitch draw per note in placement order, after the length draw; an extra or
            // reordered draw in the operation breaks this match.
            EXPECT_EQ (n.midiNote, processor.randomMainPitch (reference));
        }
    }

    EXPECT_EQ (lengthsSeen, (std::set<int> { 1, 2, 3, 4 }));
}

TEST_F (RandomGenerationTest, FreeNotesDrawPitchStartAndLengthInThatOrder)
{
    struct Case { int a; int b; int count; int length; };
    // Covers the whole loop, a selection given backwards (9, 2 means 2..9), a fixed 16-step length
    // longer than the 10-step range 0..9, and the one-step range 4..4.
    const Case cases[] {
        { -1, -1, 12, randomLength },
        { 9, 2, 5, randomLength },
        { 0, 9, 7, 16 },
        { 4, 4, 3, 2 },
    };

    for (const auto& c : cases)
    {
        for (juce::int64 seed = 1; seed <= 10; ++seed)
        {
            processor.notes.clear();
            juce::Random random (seedFor (seed)), reference (seedFor (seed));
            velmarino::seeded::addRandomNotes (processor, random, c.a, c.b, c.count, c.length, false);

            // Mirrors the range rule: a negative a means the whole loop, otherwise the two ends
            // are put in order.
            const auto s = c.a < 0 ? 0 : std::min (c.a, c.b);
            const auto e = c.a < 0 ? processor.totalSteps - 1 : std::max (c.a, c.b);
            // Replays the one length draw the operation makes before any note; with random lengths
            // each note then draws its own below, so this first value is only consumed.
            const auto fixedLength = c.length == randomLength ? randomInt (reference, 4) + 1 : c.length;

            ASSERT_EQ ((int) processor.notes.size(), c.count);
            for (const auto& n : processor.notes)
            {
                // Per note the order is pitch, then start, then length.
                const auto pitch = processor.randomMainPitch (reference);
                // The start is uniform over s..e: for 2..9, randomInt (reference, 8) yields 0..7,
                // so the start is 2..9.
                const auto start = s + randomInt (reference, e + 1 - s);
                auto length = c.length == randomLength ? randomInt (reference, 4) + 1 : fixedLength;
                // A length is cut so the note ends at e: a 16-step note starting at 6 in 0..9
                // keeps 4 steps.
                length = std::min (length, e - start + 1);

                EXPECT_EQ (n, (Note { pitch, start, length, 100.0f }));
            }
        }
    }
}

TEST_F (RandomGenerationTest, FreeNotesStayInsideTheRange)
{
    struct Case { const char* what; int a; int b; int count; int length; };
    // Many notes per case, so that starts on the range end and every random length are likely to
    // occur under seed 17.
    const Case cases[] {
        { "whole notes cut at the selection end", 0, 9, 100, 16 },
        { "random lengths", 3, 12, 200, randomLength },
        { "one-step range", 9, 9, 50, randomLength },
        { "selection past the loop end", 20, 60, 100, 8 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        processor.notes.clear();
        juce::Random random (17);
        velmarino::seeded::addRandomNotes (processor, random, c.a, c.b, c.count, c.length, false);

        const auto s = std::min (c.a, c.b);
        // The end is clamped to the last loop step, so with a 32-step loop the 20..60 case ends at
        // 31.
        const auto e = std::min (std::max (c.a, c.b), processor.totalSteps - 1);
        std::set<int> lengths;

        ASSERT_EQ ((int) processor.notes.size(), c.count);
        for (const auto& n : processor.notes)
        {
            EXPECT_GE (n.startStep, s);
            // The last covered step, start + length - 1, must not pass e.
            EXPECT_LE (n.startStep + n.durationSteps - 1, e);
            EXPECT_GE (n.durationSteps, 1);
            // A fixed length is only cut by the range end: 16 steps from start 3 in 0..9 leaves 7.
            if (c.length != randomLength)
                EXPECT_EQ (n.durationSteps, std::min (c.length, e - n.startStep + 1));
            // A note starting on e has room for one step only.
            if (n.startStep == e)
                EXPECT_EQ (n.durationSteps, 1);
            // Lengths are gathered to check that, for random lengths over a range of at least five
            // steps, every value 1..4 occurred.
            lengths.insert (n.durationSteps);
        }

        // Each free note draws its own length.
        if (c.length == randomLength && e - s >= 4)
            EXPECT_EQ (lengths, (std::set<int> { 1, 2, 3, 4 }));
    }
}

TEST_F (RandomGenerationTest, CountBelowOneAddsOneNote)
{
    for (int count : { 0, -5 })
    {
        processor.notes.clear();
        // The processor's own entry point is called here; only the number of notes added is
        // checked.
        processor.addRandomNotes (-1, -1, count, 2, false);
        EXPECT_EQ (processor.notes.size(), 1u) << count;
    }
}

TEST_F (RandomGenerationTest, NewReplacesMainNotesFromPitch32UpAndAddKeepsThem)
{
    // Pitches below 32, bass notes among them, always stay.
    const std::vector<Note> pattern {
        { 40, 0, 2, 100.0f },   // main, inside 0..9
        { 30, 2, 1, 100.0f },   // bass, inside
        { 5, 4, 1, 100.0f },    // below the bass register, inside
        { 50, 8, 4, 100.0f },   // main, overlaps 0..9 from inside
        { 70, 10, 1, 100.0f },  // main, outside
        { 32, 12, 2, 100.0f },  // main, outside
    };

    // kept lists the pattern indices expected to remain, in their original order, ahead of the
    // four new notes.
    struct Case { const char* what; bool replace; int a; int b; std::vector<size_t> kept; };
    // Traced for 0..9: notes 0 (40 at 0..1) and 3 (50 at 8..11) go, while 4 and 5 lie after step 9
    // and stay. For 9..11, notes 3 and 4 (70 at step 10) go. With no selection, or one end
    // negative, every main note goes, pitch 32 at index 5 included.
    const std::vector<Case> cases {
        { "New without selection", true, -1, -1, { 1, 2 } },
        { "New with one end negative", true, 3, -1, { 1, 2 } },
        { "New over 0..9", true, 0, 9, { 1, 2, 4, 5 } },
        { "New over 9..11 (given backwards)", true, 11, 9, { 0, 1, 2, 5 } },
        { "Add", false, -1, -1, { 0, 1, 2, 3, 4, 5 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        processor.notes = pattern;
        // Cleared so that back() below is the entry this call pushes.
        processor.undoStack.clear();

        juce::Random random (1);
        // generateRandomNotes is New and addRandomNotes is Add; both are asked for four free
        // one-step notes.
        if (c.replace)
            velmarino::seeded::generateRandomNotes (processor, random, c.a, c.b, 4, 1, false);
        else
            velmarino::seeded::addRandomNotes (processor, random, c.a, c.b, 4, 1, false);

        // Kept notes stay at the front in their old order and the four new notes follow them.
        ASSERT_EQ (processor.notes.size(), c.kept.size() + 4);
        for (size_t i = 0; i < c.kept.size(); ++i)
            EXPECT_EQ (processor.notes[i], pattern[c.kept[i]]);
        EXPECT_EQ (processor.undoStack.size(), 1u);
        // The undo entry holds the whole pattern as it was before the call, for New as well as for
        // Add.
        EXPECT_EQ (processor.undoStack.back(), pattern);
    }
}

TEST_F (RandomGenerationTest, NewWithNothingToAddStillClearsAndMakesOneUndoEntry)
{
    processor.notes = { { 40, 0, 1, 100.0f }, { 60, 12, 1, 100.0f } };
    // A mono line of 16-step notes cannot fit in 0..9, so nothing is added; the main note at step
    // 0 is still removed and the note at 12 outside the range stays.
    processor.generateRandomNotes (0, 9, 12, 16, true);

    EXPECT_EQ (processor.notes, (std::vector<Note> { { 60, 12, 1, 100.0f } }));
    // Clearing alone still counts as one undoable change.
    EXPECT_EQ (processor.undoStack.size(), 1u);
}

//==============================================================================
TEST_F (RandomGenerationTest, BassTemplatesOverTheLoopAndOverSelections)
{
    struct Case { const char* what; BassTemplate bassTemplate; int totalSteps; int a; int b; std::vector<Span> expected; };
    // The templates repeat every 16 steps: var3 over 64 steps gives notes at 36 and 40 inside
    // 33..40. Inside a selection a note is kept when it starts in the range and is cut at the
    // range end, so var1 over 5..20 drops the notes at 0 and 4 and trims the one at 20 to 1 step.
    // The bass note is the exception: it starts at its block start even before the selection,
    // giving 0..15 for 5..20. A selection past the loop end is cut to the loop, and one wholly
    // beyond it adds nothing.
    const std::vector<Case> cases {
        { "var4 over 32 steps", BassTemplate::var4, 32, -1, -1, { { 0, 2 }, { 6, 2 }, { 16, 2 }, { 22, 2 } } },
        { "var1 over 5..20", BassTemplate::var1, 32, 5, 20, { { 6, 4 }, { 10, 2 }, { 14, 2 }, { 16, 2 }, { 20, 1 } } },
        { "var1 over 20..5", BassTemplate::var1, 32, 20, 5, { { 6, 4 }, { 10, 2 }, { 14, 2 }, { 16, 2 }, { 20, 1 } } },
        { "var1 over 16 steps", BassTemplate::var1, 16, -1, -1, { { 0, 2 }, { 4, 2 }, { 6, 4 }, { 10, 2 }, { 14, 2 } } },
        { "var2 over 32 steps", BassTemplate::var2, 32, -1, -1,
          { { 0, 4 }, { 6, 4 }, { 12, 4 }, { 16, 4 }, { 22, 4 }, { 28, 4 } } },
        { "var2 over 0..13", BassTemplate::var2, 32, 0, 13, { { 0, 4 }, { 6, 4 }, { 12, 2 } } },
        { "var3 over 16 steps", BassTemplate::var3, 16, -1, -1, { { 0, 2 }, { 4, 2 }, { 8, 2 }, { 12, 2 } } },
        { "var3 over 33..40", BassTemplate::var3, 64, 33, 40, { { 36, 2 }, { 40, 1 } } },
        { "bass note over 5..20 reaches back to the block start", BassTemplate::bassNote, 32, 5, 20, { { 0, 16 }, { 16, 5 } } },
        { "bass note over 32 steps", BassTemplate::bassNote, 32, -1, -1, { { 0, 16 }, { 16, 16 } } },
        { "bass note over 128 steps", BassTemplate::bassNote, 128, -1, -1,
          { { 0, 16 }, { 16, 16 }, { 32, 16 }, { 48, 16 }, { 64, 16 }, { 80, 16 }, { 96, 16 }, { 112, 16 } } },
        { "var4 over a selection past the loop end", BassTemplate::var4, 16, 4, 50, { { 6, 2 } } },
        { "var4 over a selection beyond the loop", BassTemplate::var4, 16, 20, 50, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        processor.notes.clear();
        processor.undoStack.clear();
        processor.totalSteps = c.totalSteps;

        // A fixed seed, since the spans depend only on template and range; the pitches are checked
        // against the bass register and the scale.
        juce::Random random (21);
        velmarino::seeded::generateBassLine (processor, random, c.bassTemplate, c.a, c.b);

        EXPECT_EQ (addedSpans (0), c.expected);
        // One undo entry per call, including the case that places no note.
        EXPECT_EQ (processor.undoStack.size(), 1u);
        for (const auto& n : processor.notes)
        {
            EXPECT_TRUE (isBassPitch (n.midiNote)) << n.midiNote;
            EXPECT_TRUE (processor.isNoteInScale (n.midiNote)) << n.midiNote;
            EXPECT_EQ (n.velocity, 100.0f);
        }
    }
}

TEST_F (RandomGenerationTest, BassLineReplacesOnlyTheBassNotesOfTheRange)
{
    const std::vector<Note> pattern {
        { 20, 0, 2, 100.0f },   // bass, before 5..20
        { 25, 3, 4, 100.0f },   // bass, overlaps 5..20 from the left
        { 40, 6, 1, 100.0f },   // main, inside: stays
        { 12, 20, 1, 100.0f },  // bass, inside
        { 31, 21, 1, 100.0f },  // bass, after
        { 8, 10, 1, 100.0f },   // below the bass register: stays
    };

    processor.notes = pattern;
    juce::Random random (2);
    // var3 over 5..20 places notes starting at 8, 12, 16 and 20, the last cut to one step.
    velmarino::seeded::generateBassLine (processor, random, BassTemplate::var3, 5, 20);

    // Bass notes overlapping the range from either side or lying inside it are removed; main
    // notes, notes below the bass register and bass notes wholly outside stay, in their old order.
    const std::vector<Note> kept { pattern[0], pattern[2], pattern[4], pattern[5] };
    ASSERT_GE (processor.notes.size(), kept.size());
    EXPECT_EQ (std::vector<Note> (processor.notes.begin(), processor.notes.begin() + 4), kept);
    EXPECT_EQ (addedSpans (4), (std::vector<Span> { { 8, 2 }, { 12, 2 }, { 16, 2 }, { 20, 1 } }));
}

TEST_F (RandomGenerationTest, BassPitchesAreDrawnOnePerNoteInPlacementOrder)
{
    processor.currentScale = 9;   // Dorian
    // A scale and root unlike the defaults, so the replayed pitches are drawn under the same
    // settings the operation reads.
    processor.rootNote = 65;

    for (juce::int64 seed = 1; seed <= 10; ++seed)
    {
        processor.notes.clear();
        juce::Random random (seedFor (seed)), reference (seedFor (seed));
        velmarino::seeded::generateBassLine (processor, random, BassTemplate::var1, -1, -1);

        // var1 places five notes per 16-step block, so ten over the 32-step loop.
        ASSERT_EQ (processor.notes.size(), 10u);
        for (const auto& n : processor.notes)
            EXPECT_EQ (n.midiNote, processor.randomBassPitch (reference));
    }
}

TEST (InitialPattern, PitchesLieOnTheGridsRowsAndTheOtherDrawsAreUnchanged)
{
    // Per note: a pitch draw (one output of the generator whatever its bound),
    // then the start over the loop but its last step, then a length of 1..3.
    // Starts and lengths must stay those of every earlier version; only the
    // pitch is drawn from the 49 rows 36..84.
    std::set<int> pitchesSeen;

    // Loop lengths of 1 and 0 give the start draw a bound of 0 or -1; whatever randomInt does with
    // them, initialPattern must agree with it.
    for (const auto loopLength : { 32, 16, 128, 1, 0 })
    {
        // 400 seeds, five loop lengths and five notes each make the 10,000 pitches the final check
        // relies on.
        for (juce::int64 seed = 1; seed <= 400; ++seed)
        {
            juce::Random random (seedFor (seed)), reference (seedFor (seed));
            const auto initial = velmarino::seeded::initialPattern (random, loopLength);

            // Always five notes, whatever the loop length.
            ASSERT_EQ (initial.size(), 5u);
            for (const auto& note : initial)
            {
                // A raw nextInt replays the pitch draw, which takes one generator output; only the
                // start and length are recomputed.
                reference.nextInt();   // the pitch
                const auto start = randomInt (reference, loopLength - 1);
                const auto length = randomInt (reference, 3) + 1;

                EXPECT_GE (note.midiNote, 36);
                EXPECT_LE (note.midiNote, 84);
                EXPECT_EQ (note.startStep, start);
                EXPECT_EQ (note.durationSteps, length);
                EXPECT_EQ (note.velocity, 100.0f);
                pitchesSeen.insert (note.midiNote);
            }
        }
    }

    // 10,000 draws reach every row of the range, both ends included.
    EXPECT_EQ (pitchesSeen.size(), 49u);
    // Both bounds of 36..84 must be reached, not merely 49 distinct values.
    EXPECT_EQ (*pitchesSeen.begin(), 36);
    EXPECT_EQ (*pitchesSeen.rbegin(), 84);
}
