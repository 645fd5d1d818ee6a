/*
 * Checks the note edits of VelmarinoAudioProcessor (pitch and timing randomizing, thinning,
 * shifting, duplicating, loop doubling, clearing and loop length) against expected patterns worked
 * out in each test. The fixture owns one processor, and setPattern installs a pattern and loop
 * length and empties both undo stacks, so each case can expect exactly one undo entry from the
 * edit under test. The seeded functions take a juce::Random, so a second generator with the same
 * seed replays their draws and gives the expected result. The member functions draw from the
 * processor's own randomness, so those tests check only counts and bounds. The last test drives
 * processBlock through a fake play head to show that each edit reaches the audio side by the next
 * block.
 */
#include "support/Seeds.h"
#include "operations/SeededOperations.h"
#include "processor/PluginProcessor.h"
#include "processor/RandomDraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>

namespace
{

// Builds a note from pitch, start step and length in steps, with velocity fixed at 100 so the
// tests can compare notes with ==.
Note note (int pitch, int start, int length = 1) { return { pitch, start, length, 100.0f }; }

class TransformationsTest : public ::testing::Test
{
protected:
    // Empties the pattern so that no test depends on what the processor starts with.
    void SetUp() override { processor.notes.clear(); }

    // Writes the vector directly instead of going through an edit, so no undo entry is made.
    // Clearing both stacks afterwards makes undoStack.size() count only the edits that the test
    // itself performs.
    void setPattern (std::vector<Note> pattern, int totalSteps = 32)
    {
        processor.notes = std::move (pattern);
        processor.totalSteps = totalSteps;
        processor.undoStack.clear();
        processor.redoStack.clear();
    }

    // Returns the first note with this pitch, or nullptr if there is none. Callers use it only on
    // patterns whose pitches are unique.
    const Note* findPitch (int pitch) const
    {
        for (const auto& n : processor.notes)
            if (n.midiNote == pitch)
                return &n;
        return nullptr;
    }

    // Compares start steps only, so notes that start on the same step may come in any order.
    bool isSortedByStart() const
    {
        return std::is_sorted (processor.notes.begin(), processor.notes.end(),
                               [] (const Note& x, const Note& y) { return x.startStep < y.startStep; });
    }

    VelmarinoAudioProcessor processor;
};
} // namespace

//==============================================================================
TEST_F (TransformationsTest, RandomizePitchesTouchesOnlyPitchesFrom32InTheRange)
{
    // A one-pitch range makes every new pitch 40.
    const std::vector<Note> pattern {
        note (60, 0), note (31, 1), note (12, 2), note (5, 3), note (32, 4), note (90, 10, 3), note (50, 20),
    };

    // a and b are the ends of the selection, where -1 selects the whole loop. expected holds the
    // pitches in pattern order.
    struct Case { int a; int b; std::vector<int> expected; };
    // A note is selected when it overlaps the range, and the range is taken in either order. Only
    // pitches of 32 and above change. For example, with 4..11 the note 32 at step 4 and the note
    // 90 covering 10..12 become 40, while 60 at step 0 and 50 at step 20 are left alone.
    const std::vector<Case> cases {
        { -1, -1, { 40, 31, 12, 5, 40, 40, 40 } },
        { 4, 11, { 60, 31, 12, 5, 40, 40, 50 } },
        { 12, 4, { 60, 31, 12, 5, 40, 40, 50 } },    // 90 at 10..12 overlaps 4..12
        { 13, 19, { 60, 31, 12, 5, 32, 90, 50 } },
        { 40, 50, { 60, 31, 12, 5, 32, 90, 50 } },   // beyond the loop
    };

    for (const auto& c : cases)
    {
        setPattern (pattern);
        // Scale 0 and a 40..40 range make every redrawn pitch come out as 40, so the expected
        // values do not depend on the random draw.
        processor.currentScale = 0;
        processor.setMaxMidiNote (40);
        processor.setMinMidiNote (40);

        processor.randomizePitches (c.a, c.b);

        std::vector<int> pitches;
        for (size_t i = 0; i < processor.notes.size(); ++i)
        {
            pitches.push_back (processor.notes[i].midiNote);
            // Matching by index also shows that the note order is kept.
            EXPECT_EQ (processor.notes[i].startStep, pattern[i].startStep);
            EXPECT_EQ (processor.notes[i].durationSteps, pattern[i].durationSteps);
        }
        EXPECT_EQ (pitches, c.expected) << c.a << ".." << c.b;
        // Exactly one undo entry is expected even when nothing changes, as in the 40..50 case.
        EXPECT_EQ (processor.undoStack.size(), 1u);
    }
}

TEST_F (TransformationsTest, RandomizeBassPitchesTouchesOnlyBassNotesInTheRange)
{
    // With the range 0..10, only 12 at step 1 and 31 at step 2 are redrawn. 11 and 32 lie outside
    // the bass pitches, 20 starts at step 16, outside the range, and 60 is a main note.
    const std::vector<Note> pattern { note (11, 0), note (12, 1), note (31, 2), note (32, 3), note (20, 16), note (60, 5) };

    for (juce::int64 seed = 1; seed <= 20; ++seed)
    {
        setPattern (pattern);
        processor.currentScale = 14;   // Blues
        // Both generators start from the same seed. The expected list therefore holds the first
        // two randomBassPitch draws from reference, which shows that one draw is made per selected
        // note, in pattern order, with nothing drawn before them.
        juce::Random random (seedFor (seed)), reference (seedFor (seed));

        velmarino::seeded::randomizeBassPitches (processor, random, 0, 10);

        const std::vector<int> expected { 11, processor.randomBassPitch (reference), processor.randomBassPitch (reference), 32, 20, 60 };
        std::vector<int> pitches;
        for (const auto& n : processor.notes)
            pitches.push_back (n.midiNote);
        EXPECT_EQ (pitches, expected);
    }
}

//==============================================================================
TEST_F (TransformationsTest, TimingMovesEachNoteToTheNearestRotatedHitWithinItsBeat)
{
    struct Case { int totalSteps; int s; int e; };
    // Covers a whole 32-step loop, a 5..60 range inside a 64-step loop, and a whole 128-step loop.
    const Case cases[] { { 32, 0, 31 }, { 64, 5, 60 }, { 128, 0, 127 } };
    // t1 and t2 are hit positions within one 32-step bar. The test picks one of them and rotates
    // it in the same way it expects randomizeTiming to do.
    const std::array<int, 6> t1 { 1, 5, 11, 17, 23, 29 };
    const std::array<int, 8> t2 { 1, 4, 7, 11, 17, 21, 24, 27 };

    for (const auto& c : cases)
    {
        for (juce::int64 seed = 1; seed <= 30; ++seed)
        {
            // One-step notes on every step of the range, told apart by velocity.
            std::vector<Note> pattern;
            for (int g = c.s; g <= c.e; ++g)
                pattern.push_back ({ 60, g, 1, (float) g });
            setPattern (pattern, c.totalSteps);

            juce::Random random (seedFor (seed)), reference (seedFor (seed));
            // The draws are replayed in the order randomizeTiming must make them: first a bool
            // that chooses t1 or t2, then a rotation from 0 to 31.
            const bool first = reference.nextBool();
            const auto rotation = randomInt (reference, 32);

            // When the case spans the whole loop, the start is passed as -1.
            velmarino::seeded::randomizeTiming (processor, random, c.s == 0 && c.e == c.totalSteps - 1 ? -1 : c.s, c.e);

            ASSERT_EQ (processor.notes.size(), pattern.size());
            ASSERT_TRUE (isSortedByStart());

            for (const auto& original : pattern)
            {
                const auto g = original.startStep;
                // rel is measured from the range start, so the rotated bars are anchored at c.s.
                // The beat window below is measured from step 0 instead.
                const auto rel = g - c.s;

                // Rotated hits as steps of the bar that holds g.
                int best = -1, bestDistance = 99;
                const auto consider = [&] (int hit)
                {
                    // Each hit is rotated within the bar, and the distance to the note's place in
                    // its bar wraps around the bar. Because the comparison is strict, the first
                    // hit in array order wins a tie.
                    const auto placed = (hit + rotation) % 32;
                    const auto d = std::abs (placed - rel % 32);
                    const auto distance = std::min (d, 32 - d);
                    if (distance < bestDistance)
                    {
                        bestDistance = distance;
                        // Turns the rotated hit into an absolute step. For example, with s = 5, g
                        // = 10, t1 and rotation 3, the rotated hits are 4, 8, 14, 20, 26 and 0, so
                        // rel % 32 = 5 is nearest to 4 and best = 5 + 0 + 4 = 9.
                        best = c.s + (rel / 32) * 32 + placed;
                    }
                };
                if (first)
                    for (auto hit : t1) consider (hit);
                else
                    for (auto hit : t2) consider (hit);

                const auto beatStart = g - g % 4;
                // The hit is clamped first into the note's beat (9 stays inside 8..11) and then
                // into the range, so the range bounds win whenever the two disagree.
                const auto expected = std::min (c.e, std::max (c.s, std::clamp (best, beatStart, beatStart + 3)));

                const auto moved = std::find_if (processor.notes.begin(), processor.notes.end(),
                                                 [&] (const Note& n) { return n.velocity == original.velocity; });
                ASSERT_NE (moved, processor.notes.end());
                EXPECT_EQ (moved->startStep, expected) << "seed " << seed << " step " << g;
            }
        }
    }
}

TEST_F (TransformationsTest, TimingKeepsNotesInTheirBeatTheRangeAndTheLoop)
{
    // lowest and highest bound the new start of the single note, for every seed.
    struct Case { const char* what; int totalSteps; int a; int b; Note before; int lowest; int highest; };
    const Case cases[] {
        { "step 6 stays in 4..7", 32, -1, -1, note (60, 6), 4, 7 },
        { "step 0 moves to 3 at most", 32, -1, -1, note (60, 0), 0, 3 },
        { "a 4-step note at 30 of 32 always starts at 28", 32, -1, -1, note (60, 30, 4), 28, 28 },
        { "the range start holds the note back", 32, 6, 20, note (60, 6), 6, 7 },
        { "the range end holds the note back", 32, 0, 9, note (60, 8, 2), 8, 8 },
        { "a note longer than the range starts at the range start", 32, 2, 5, note (60, 3, 8), 2, 2 },
        { "a note longer than the loop starts at 0", 16, -1, -1, note (60, 0, 32), 0, 0 },
        { "... also when it started later", 16, -1, -1, note (60, 8, 20), 0, 0 },
        { "128-step loop, last beat", 128, -1, -1, note (60, 126, 2), 124, 126 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::set<int> seen;

        for (juce::int64 seed = 1; seed <= 60; ++seed)
        {
            // The pattern is installed again for each seed, so every run starts from c.before
            // rather than from the previous result.
            setPattern ({ c.before }, c.totalSteps);
            juce::Random random (seedFor (seed));
            velmarino::seeded::randomizeTiming (processor, random, c.a, c.b);

            ASSERT_EQ (processor.notes.size(), 1u);
            const auto& moved = processor.notes.front();
            EXPECT_GE (moved.startStep, c.lowest);
            EXPECT_LE (moved.startStep, c.highest);
            EXPECT_EQ (moved.durationSteps, c.before.durationSteps);
            EXPECT_EQ (moved.midiNote, c.before.midiNote);
            seen.insert (moved.startStep);
        }

        // Because setPattern clears the stack on every iteration, this counts the undo entries
        // from the last seed's call only.
        EXPECT_EQ (processor.undoStack.size(), 1u);
        // Skipped for notes that cannot move. For the others, 60 seeds must give more than one
        // start, which shows that the rotation actually varies.
        if (c.lowest < c.highest)
            EXPECT_GT (seen.size(), 1u) << "the note should move with the rotation";
    }
}

TEST_F (TransformationsTest, TimingSelectsNotesOfItsOwnKindOnly)
{
    // 20 and 31 are bass pitches and 60 and 5 are main pitches, as isBassPitch decides. Each note
    // starts alone in its own beat.
    const std::vector<Note> pattern { note (60, 9), note (20, 13), note (5, 26), note (31, 30) };

    for (bool bass : { false, true })
    {
        for (juce::int64 seed = 1; seed <= 30; ++seed)
        {
            setPattern (pattern);
            juce::Random random (seedFor (seed));
            if (bass)
                velmarino::seeded::randomizeBassTiming (processor, random, -1, -1);
            else
                velmarino::seeded::randomizeTiming (processor, random, -1, -1);

            ASSERT_TRUE (isSortedByStart());
            for (const auto& original : pattern)
            {
                const auto* moved = findPitch (original.midiNote);
                ASSERT_NE (moved, nullptr);
                // Notes of the other kind must keep their start exactly. Notes of the function's
                // own kind may move only within their 4-step beat.
                if (isBassPitch (original.midiNote) != bass)
                    EXPECT_EQ (moved->startStep, original.startStep) << original.midiNote;
                else
                    EXPECT_EQ (moved->startStep / 4, original.startStep / 4) << original.midiNote;
            }
        }
    }
}

//==============================================================================
TEST_F (TransformationsTest, ThinKeepsOneOfEachDuplicateAndRemovesOneFromTheFullestStep)
{
    // 60 at step 0 twice (different lengths), three notes at step 4.
    const std::vector<Note> pattern { note (60, 0, 1), note (64, 4), note (60, 0, 3), note (62, 4), note (65, 4), note (20, 4) };
    // Collects the length of the surviving step-0 note over all seeds, to show that either
    // duplicate can be the one that stays.
    std::set<int> survivingDuplicate;

    for (juce::int64 seed = 1; seed <= 60; ++seed)
    {
        setPattern (pattern);
        juce::Random random (seedFor (seed));
        // Two things are expected: the two 60s at step 0 collapse into one, and one of the three
        // main notes at step 4 is removed. Pitch 20 at step 4 is bass and is never counted or
        // removed.
        velmarino::seeded::thinNotes (processor, random, -1, -1);

        int atZero = 0, atFour = 0;
        for (const auto& n : processor.notes)
        {
            if (n.startStep == 0)
            {
                ++atZero;
                survivingDuplicate.insert (n.durationSteps);
            }
            else if (n.midiNote != 20)
                ++atFour;
        }

        EXPECT_EQ (atZero, 1);
        EXPECT_EQ (atFour, 2);
        EXPECT_NE (findPitch (20), nullptr) << "bass notes are never thinned";

        // The survivors keep their order.
        std::vector<size_t> order;
        // Looks up each survivor's index in the original pattern by ==. The two notes at step 0
        // differ in length, so every note has a unique index.
        for (const auto& n : processor.notes)
            order.push_back ((size_t) (std::find (pattern.begin(), pattern.end(), n) - pattern.begin()));
        EXPECT_TRUE (std::is_sorted (order.begin(), order.end()));
    }

    EXPECT_EQ (survivingDuplicate, (std::set<int> { 1, 3 }));
}

TEST_F (TransformationsTest, ThinRemovesFromOneOfTheFullestStepsOfTheRange)
{
    // Inside 0..10, steps 2 and 6 hold two main notes each and step 9 holds one. Step 20 holds
    // three, but it lies outside the range.
    const std::vector<Note> pattern {
        note (60, 2), note (62, 2), note (60, 6), note (64, 6), note (67, 9), note (70, 20), note (72, 20), note (74, 20),
    };
    std::set<int> removedFrom;

    for (juce::int64 seed = 1; seed <= 60; ++seed)
    {
        setPattern (pattern);
        juce::Random random (seedFor (seed));
        velmarino::seeded::thinNotes (processor, random, 0, 10);

        ASSERT_EQ (processor.notes.size(), pattern.size() - 1);
        for (const auto& n : pattern)
            if (std::find (processor.notes.begin(), processor.notes.end(), n) == processor.notes.end())
                removedFrom.insert (n.startStep);
    }

    // Over 60 seeds, exactly one note is removed each time and it always comes from step 2 or 6,
    // and both of those steps are chosen at least once.
    EXPECT_EQ (removedFrom, (std::set<int> { 2, 6 }));
}

TEST_F (TransformationsTest, ThinCases)
{
    // removed is the number of notes expected to go. The member thinNotes uses the processor's own
    // randomness, so only that count is checked.
    struct Case { const char* what; std::vector<Note> pattern; int a; int b; size_t removed; };
    const std::vector<Case> cases {
        { "one note per step: exactly one goes", { note (60, 0), note (62, 3), note (64, 7), note (65, 12) }, -1, -1, 1 },
        { "no main notes in the range", { note (60, 20), note (20, 3), note (31, 5) }, 0, 10, 0 },
        { "empty pattern", {}, -1, -1, 0 },
        { "selection beyond the loop", { note (60, 0), note (60, 0) }, 40, 50, 0 },
        { "duplicates only: both go", { note (60, 0), note (60, 0, 2) }, -1, -1, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setPattern (c.pattern);
        processor.thinNotes (c.a, c.b);

        EXPECT_EQ (processor.notes.size(), c.pattern.size() - c.removed);
        // Exactly one undo entry is expected even when nothing is removed.
        EXPECT_EQ (processor.undoStack.size(), 1u);
    }
}

TEST_F (TransformationsTest, RepeatedThinningEmptiesTheRange)
{
    // A fixed seed gives 40 main notes with pitches 40..47, starts 0..31 and lengths 1..3, plus
    // the bass note 25 at step 10.
    juce::Random random (5);
    std::vector<Note> pattern;
    for (int i = 0; i < 40; ++i)
        pattern.push_back (note (40 + randomInt (random, 8), randomInt (random, 32), 1 + randomInt (random, 3)));
    pattern.push_back (note (25, 10));
    setPattern (pattern);

    // Counts main notes that overlap s..e, including notes that start before s but reach into it.
    const auto mainNotesIn = [this] (int s, int e)
    {
        return std::count_if (processor.notes.begin(), processor.notes.end(), [&] (const Note& n)
        {
            return ! isBassPitch (n.midiNote) && n.startStep <= e && n.startStep + n.durationSteps - 1 >= s;
        });
    };

    int clicks = 0;
    // Each call must remove at least one overlapping main note. The cap of 100 ends the loop if a
    // call ever stops removing notes.
    while (mainNotesIn (8, 15) > 0 && clicks < 100)
    {
        const auto before = mainNotesIn (8, 15);
        processor.thinNotes (8, 15);
        EXPECT_LT (mainNotesIn (8, 15), before);
        ++clicks;
    }

    EXPECT_EQ (mainNotesIn (8, 15), 0);
    EXPECT_NE (findPitch (25), nullptr);
    // Only notes lying entirely outside 8..15 must survive. Notes that overlap the range may have
    // been thinned.
    for (const auto& n : pattern)
        if (n.startStep > 15 || n.startStep + n.durationSteps - 1 < 8)
            EXPECT_NE (std::find (processor.notes.begin(), processor.notes.end(), n), processor.notes.end());
}

//==============================================================================
TEST_F (TransformationsTest, ShiftRotatesMainNotesAroundTheLoop)
{
    struct Case { int steps; int totalSteps; std::vector<Note> before; std::vector<Note> after; };
    // The result is sorted by start, and notes with equal starts keep their order. Bass pitches
    // stay in place. Steps wrap modulo the loop length in both directions: 33 on 32 is +1, and -65
    // on 16 is -1, so step 0 goes to 15. A note keeps its length when it wraps, as 60 at 31 with
    // length 4 moving to 0.
    const std::vector<Case> cases {
        { 1, 32, { note (60, 31, 4), note (62, 3) }, { note (60, 0, 4), note (62, 4) } },
        { -1, 32, { note (60, 0, 2), note (62, 5) }, { note (62, 4), note (60, 31, 2) } },
        { 1, 32, { note (20, 31), note (60, 30), note (11, 2) }, { note (11, 3), note (20, 31), note (60, 31) } },
        { 33, 32, { note (60, 31) }, { note (60, 0) } },
        { -65, 16, { note (60, 0) }, { note (60, 15) } },
        { 1, 128, { note (60, 127) }, { note (60, 0) } },
    };

    for (const auto& c : cases)
    {
        setPattern (c.before, c.totalSteps);
        processor.shiftNotes (c.steps);
        EXPECT_EQ (processor.notes, c.after) << c.steps << " on " << c.totalSteps;
        EXPECT_EQ (processor.undoStack.size(), 1u);
    }
}

TEST_F (TransformationsTest, ShiftOnAnEmptyLoopDoesNothing)
{
    // A loop length of 0 leaves nothing to shift, so the notes stay as they are and no undo entry
    // is made.
    setPattern ({ note (60, 3) }, 0);   // only a damaged saved state gives such a loop
    processor.shiftNotes (1);
    EXPECT_EQ (processor.notes, (std::vector<Note> { note (60, 3) }));
    EXPECT_TRUE (processor.undoStack.empty());
}

//==============================================================================
TEST_F (TransformationsTest, DuplicateCopiesMainNotesRightAfterTheSelection)
{
    // 65 at step 26 with length 8 runs past the end of the 32-step loop. It counts as overlapping
    // only the steps before the end and not the wrapped steps 0..1, which is why the 0..7 case
    // leaves it out.
    const std::vector<Note> pattern { note (60, 0, 2), note (20, 2), note (62, 7, 4), note (64, 10), note (65, 26, 8), note (67, 31) };

    struct Case { const char* what; int a; int b; int offset; std::vector<Note> added; };
    // Main notes that overlap the selection are copied offset steps later and appended after the
    // originals in pattern order. Copies wrap modulo the loop and keep their length unless
    // wrapping is not needed: 65 at 26 plus 4 lands on 30 and is cut to 2 steps. A negative offset
    // uses the selection length, so 8..11 gives +4, and the 7-step note 62 at step 7 is copied
    // because it overlaps 8..11. A selection past the loop becomes 31..31.
    const std::vector<Case> cases {
        { "0..7", 0, 7, 8, { note (60, 8, 2), note (62, 15, 4) } },
        { "7..0", 7, 0, 8, { note (60, 8, 2), note (62, 15, 4) } },
        { "24..31 wraps to 0..7", 24, 31, 8, { note (65, 2, 8), note (67, 7) } },
        { "16..27 cut at the loop end", 16, 27, 4, { note (65, 30, 2) } },
        { "negative offset: the selection length", 8, 11, -1, { note (62, 11, 4), note (64, 14) } },
        { "selection beyond the loop: clamped to the last step", 40, 50, 11, { note (65, 5, 8), note (67, 10) } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setPattern (pattern);
        processor.duplicateSelection (c.a, c.b, c.offset);

        ASSERT_GE (processor.notes.size(), pattern.size());
        // The originals must stay unchanged and come first, and the copies must follow them.
        EXPECT_EQ (std::vector<Note> (processor.notes.begin(), processor.notes.begin() + (long) pattern.size()), pattern);
        EXPECT_EQ (std::vector<Note> (processor.notes.begin() + (long) pattern.size(), processor.notes.end()), c.added);
        EXPECT_EQ (processor.undoStack.size(), 1u);
    }
}

TEST_F (TransformationsTest, DuplicateWithoutSelectionDoesNothing)
{
    // An edit without a selection changes nothing when either end is -1, and it makes no undo
    // entry.
    for (auto [a, b] : { std::pair { -1, -1 }, std::pair { -1, 5 }, std::pair { 5, -1 } })
    {
        setPattern ({ note (60, 0) });
        processor.duplicateSelection (a, b, 4);
        EXPECT_EQ (processor.notes.size(), 1u);
        EXPECT_TRUE (processor.undoStack.empty());
    }
}

//==============================================================================
TEST_F (TransformationsTest, DoubleLoopCopiesEveryNoteIntoTheSecondHalf)
{
    struct Case { int before; int after; std::vector<Note> pattern; std::vector<Note> added; };
    // The new length is twice the old one, capped at 128, and copies are offset by the old length.
    // Copies are cut at the new end and dropped when they would start at or past it. For example,
    // going from 100 to 128, 62 at 20 moves to 120 and is cut to 8 steps, while 60 at 30 would
    // land on 130 and is dropped. The originals stay unchanged, even those that start past the old
    // loop.
    const std::vector<Case> cases {
        { 16, 32, { note (60, 0, 2), note (20, 15, 4) }, { note (60, 16, 2), note (20, 31, 1) } },
        { 32, 64, { note (60, 31, 1) }, { note (60, 63, 1) } },
        { 64, 128, { note (60, 10, 3) }, { note (60, 74, 3) } },
        { 100, 128, { note (60, 30, 4), note (62, 20, 10), note (64, 27, 1), note (66, 28, 1) },
          { note (62, 120, 8), note (64, 127, 1) } },
        { 127, 128, { note (60, 0, 1), note (62, 1, 1) }, { note (60, 127, 1) } },
        { 32, 64, { note (60, 40, 1), note (62, 5, 1) }, { note (62, 37, 1) } },   // notes past the loop are not copied
    };

    for (const auto& c : cases)
    {
        setPattern (c.pattern, c.before);
        processor.doubleLoop();

        EXPECT_EQ (processor.totalSteps, c.after);
        auto expected = c.pattern;
        expected.insert (expected.end(), c.added.begin(), c.added.end());
        EXPECT_EQ (processor.notes, expected) << c.before;
        EXPECT_EQ (processor.undoStack.size(), 1u);
    }
}

TEST_F (TransformationsTest, DoubleLoopAt128DoesNothing)
{
    setPattern ({ note (60, 0) }, 128);
    processor.doubleLoop();
    EXPECT_EQ (processor.totalSteps, 128);
    EXPECT_EQ (processor.notes.size(), 1u);
    EXPECT_TRUE (processor.undoStack.empty());
}

//==============================================================================
TEST_F (TransformationsTest, ClearsRemoveTheirKindAndKeepTheOrderOfTheRest)
{
    // Indices are 0: 60@0, 1: 20@1, 2: 5@4 covering 4..6, 3: 31@8, 4: 70@9 and 5: 12@20. Pitch 5
    // counts as a main note here.
    const std::vector<Note> pattern { note (60, 0), note (20, 1), note (5, 4, 3), note (31, 8), note (70, 9), note (12, 20) };

    enum Kind { mainNotes, bassNotes, allNotes };
    struct Case { const char* what; Kind kind; int a; int b; std::vector<size_t> kept; };
    // Notes are removed when they overlap the range, taken in either order. Clearing main notes in
    // 5..9 therefore removes 5 (4..6) and 70@9. clearAllNotes ignores a and b. Every case expects
    // one undo entry, including the one that removes nothing.
    const std::vector<Case> cases {
        { "main, whole loop", mainNotes, -1, -1, { 1, 3, 5 } },
        { "main, 5..9 (pitch 5 reaches into it)", mainNotes, 5, 9, { 0, 1, 3, 5 } },
        { "main, 9..5", mainNotes, 9, 5, { 0, 1, 3, 5 } },
        { "bass, whole loop", bassNotes, -1, -1, { 0, 2, 4 } },
        { "bass, 0..8", bassNotes, 0, 8, { 0, 2, 4, 5 } },
        { "bass, beyond the loop", bassNotes, 40, 41, { 0, 1, 2, 3, 4, 5 } },
        { "all", allNotes, 0, 0, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setPattern (pattern);

        if (c.kind == mainNotes)
            processor.clearMainNotes (c.a, c.b);
        else if (c.kind == bassNotes)
            processor.clearBassNotes (c.a, c.b);
        else
            processor.clearAllNotes();

        std::vector<Note> expected;
        for (auto index : c.kept)
            expected.push_back (pattern[index]);
        EXPECT_EQ (processor.notes, expected);
        EXPECT_EQ (processor.undoStack.size(), 1u);
    }
}

TEST_F (TransformationsTest, LoopLengthClampsAndDropsNotesStartingPastTheEnd)
{
    struct Case { int from; int requested; int stored; size_t kept; };
    // The length is clamped to 16..128. Notes starting at or past the new end are dropped, while
    // notes that only reach past it are kept: 62 at 15 with length 8 survives a length of 16.
    // Setting the length makes no undo entry.
    const Case cases[] {
        { 32, 16, 16, 2 },
        { 32, 5, 16, 2 },
        { 32, 500, 128, 4 },
        { 32, 17, 17, 3 },
        { 32, 32, 32, 4 },
    };
    const std::vector<Note> pattern { note (60, 0, 4), note (62, 15, 8), note (64, 16), note (65, 31) };

    for (const auto& c : cases)
    {
        setPattern (pattern, c.from);
        processor.setTotalSteps (c.requested);

        EXPECT_EQ (processor.totalSteps, c.stored);
        EXPECT_EQ (processor.notes, std::vector<Note> (pattern.begin(), pattern.begin() + (long) c.kept)) << c.requested;
        EXPECT_TRUE (processor.undoStack.empty());
    }

    // Raising the length again does not bring notes back.
    setPattern (pattern, 32);
    processor.setTotalSteps (16);
    processor.setTotalSteps (32);
    EXPECT_EQ (processor.notes.size(), 2u);
}

//==============================================================================
namespace
{
// Play head that reports whatever position the test writes into info.
struct PlayingHead : public juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

// Note numbers the processor starts in one 512-sample block at `ppq`.
std::vector<int> notesStartedAt (VelmarinoAudioProcessor& processor, PlayingHead& head, double ppq)
{
    // At 48000 Hz and 120 bpm, a 512-sample block spans about 0.021 beats, or 0.085 steps at four
    // steps per beat. Only notes starting on the step at ppq are therefore caught.
    head.info.setPpqPosition (ppq);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // The returned list keeps the order in which the processor wrote the note-ons.
    processor.processBlock (buffer, midi);

    std::vector<int> started;
    for (const auto metadata : midi)
        if (metadata.getMessage().isNoteOn())
            started.push_back (metadata.getMessage().getNoteNumber());
    return started;
}
} // namespace

TEST_F (TransformationsTest, ChangesReachTheAudioThreadAtTheNextBlock)
{
    PlayingHead head;
    head.info.setIsPlaying (true);
    head.info.setBpm (120.0);
    // The processor keeps a pointer to this local head, so the pointer is reset before the test
    // ends.
    processor.setPlayHead (&head);
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);

    setPattern ({ note (60, 31), note (62, 0), note (20, 0) });
    // setPattern bypasses the edit methods, so this pattern is handed to the audio side here. The
    // edits called later need no such call before the next block.
    processor.publishPattern();
    EXPECT_EQ (notesStartedAt (processor, head, 0.0), (std::vector<int> { 62, 20 }));

    processor.shiftNotes (1);        // 60 moves from 31 to 0, 62 to 1
    // Beat 8 is step 32, which wraps to step 0 in the 32-step loop. That step now holds the
    // shifted 60 and the bass 20, while 62 has moved to step 1.
    EXPECT_EQ (notesStartedAt (processor, head, 8.0), (std::vector<int> { 60, 20 }));

    processor.clearBassNotes (-1, -1);
    EXPECT_EQ (notesStartedAt (processor, head, 16.0), (std::vector<int> { 60 }));

    processor.doubleLoop();          // 64 steps: the copy of 60 starts at 32 = beat 8
    EXPECT_EQ (notesStartedAt (processor, head, 8.0), (std::vector<int> { 60 }));
    EXPECT_DOUBLE_EQ (processor.currentStepPosition.load(), 32.0);

    processor.setTotalSteps (16);    // the play position now wraps at 4 beats
    notesStartedAt (processor, head, 5.0);
    // Beat 5 is step 20, which wraps to 4 in the 16-step loop.
    EXPECT_DOUBLE_EQ (processor.currentStepPosition.load(), 4.0);

    processor.setPlayHead (nullptr);
}
