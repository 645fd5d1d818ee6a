/*
 * Tests for the processor's scale handling: the scale table, the in-scale test, snapping, degree
 * and pitch conversion, key and scale changes with their undo entries, the pitch-range setters and
 * the random main and bass pitch draws. Each test sets public fields on the fixture's processor
 * directly, calls one method and compares the result with a table of cases. Within one test the
 * same processor serves every case, so each loop resets the fields its call reads before calling.
 * Draw tests seed juce::Random so results repeat, and one test compares against a second generator
 * to count how many numbers a draw consumed.
 */
#include "support/Seeds.h"
#include "processor/PluginProcessor.h"
#include "processor/RandomDraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace
{
// Scale indices named only where the tests need them. The value 42 lies past the labelled table:
// the in-scale test accepts every pitch for it, while its interval list, snapping, degrees and
// draws follow Major.
enum Scale
{
    chromatic = 0,
    major = 1,
    pentatonicMajor = 3,
    pentatonicMinor = 4,
    wholeTone = 15,
    unknownScale = 42
};

class ScalesTest : public ::testing::Test
{
protected:
    // Replaces the pattern with one note per pitch, in the given order, with the second field
    // counting 0, 1, 2 and the other fields fixed at 1 and 100.0f.
    void setPitches (std::initializer_list<int> pitches)
    {
        processor.notes.clear();
        int step = 0;
        for (auto pitch : pitches)
            processor.notes.push_back ({ pitch, step++, 1, 100.0f });
    }

    // Returns midiNote of each note in pattern order, so expectations check both the pitches and
    // their order.
    std::vector<int> pitches() const
    {
        std::vector<int> result;
        for (const auto& n : processor.notes)
            result.push_back (n.midiNote);
        return result;
    }

    // Google Test builds a new fixture for each TEST_F, so each test starts from a freshly
    // constructed processor, while the cases inside one test share it.
    VelmarinoAudioProcessor processor;
};

// The pitch class relative to the key, in 0..11.
int classOf (int pitch, int root) { return ((pitch - root) % 12 + 12) % 12; }

// Linear search: true when pitchClass appears anywhere in intervals, false on an empty list.
bool inIntervals (const std::vector<int>& intervals, int pitchClass)
{
    return std::find (intervals.begin(), intervals.end(), pitchClass) != intervals.end();
}

} // namespace

//==============================================================================
TEST_F (ScalesTest, TableListsEighteenLabelledScalesAndUnknownIndicesListAsMajor)
{
    // Row 18 and row -1 have an empty label but Major's intervals, which shows that out-of-table
    // indices name nothing yet list as Major.
    struct Row { int index; const char* label; std::vector<int> intervals; };
    const std::vector<Row> rows {
        { 0, "Chromatic", { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
        { 1, "Major", { 0, 2, 4, 5, 7, 9, 11 } },
        { 2, "Natural Minor", { 0, 2, 3, 5, 7, 8, 10 } },
        { 3, "Pentatonic Major", { 0, 2, 4, 7, 9 } },
        { 4, "Pentatonic Minor", { 0, 3, 5, 7, 10 } },
        { 5, "Harmonic Major", { 0, 2, 4, 5, 7, 8, 11 } },
        { 6, "Melodic Major", { 0, 2, 4, 5, 7, 9, 11 } },
        { 7, "Harmonic Minor", { 0, 2, 3, 5, 7, 8, 11 } },
        { 8, "Melodic Minor", { 0, 2, 3, 5, 7, 9, 11 } },
        { 9, "Dorian", { 0, 2, 3, 5, 7, 9, 10 } },
        { 10, "Phrygian", { 0, 1, 3, 5, 7, 8, 10 } },
        { 11, "Lydian", { 0, 2, 4, 6, 7, 9, 11 } },
        { 12, "Mixolydian", { 0, 2, 4, 5, 7, 9, 10 } },
        { 13, "Locrian", { 0, 1, 3, 5, 6, 8, 10 } },
        { 14, "Blues", { 0, 3, 5, 6, 7, 10 } },
        { 15, "Whole Tone", { 0, 2, 4, 6, 8, 10 } },
        { 16, "Diminished", { 0, 2, 3, 5, 6, 8, 9, 11 } },
        { 17, "Augmented", { 0, 3, 4, 7, 8, 11 } },
        { 18, "", { 0, 2, 4, 5, 7, 9, 11 } },
        { -1, "", { 0, 2, 4, 5, 7, 9, 11 } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.index);
        // Assigning the field directly, rather than calling setCurrentScale, leaves the notes and
        // the undo history untouched.
        processor.currentScale = row.index;
        EXPECT_STREQ (VelmarinoAudioProcessor::getScaleName (row.index), row.label);
        // getScaleIntervals takes no argument and reads currentScale, which is why the field is
        // set first.
        EXPECT_EQ (processor.getScaleIntervals(), row.intervals);

        // The in-scale test agrees with the listed intervals for known scales.
        if (row.index >= 0 && row.index < VelmarinoAudioProcessor::numScales)
            for (int pitch = 0; pitch < 128; ++pitch)
                EXPECT_EQ (processor.isNoteInScale (pitch), inIntervals (row.intervals, classOf (pitch, processor.rootNote))) << pitch;
    }
}

TEST_F (ScalesTest, InScaleTestUsesThePitchClassRelativeToTheKey)
{
    struct Case { int scale; int root; int pitch; bool expected; };
    // Worked case: key 61, pitch 60 gives ((60 - 61) % 12 + 12) % 12 = 11, which is in Major. Key
    // -5, pitch 55 gives 60 % 12 = 0. Scale -3 and scale 42 both accept 61, unlike Major.
    const Case cases[] {
        { major, 60, 60, true }, { major, 60, 62, true }, { major, 60, 64, true }, { major, 60, 65, true },
        { major, 60, 67, true }, { major, 60, 69, true }, { major, 60, 71, true }, { major, 60, 72, true },
        { major, 60, 48, true }, { major, 60, 61, false }, { major, 60, 66, false },
        { major, 62, 59, true },       // below the key: the remainder is taken in 0..11
        { major, 62, 60, false },
        { major, 61, 60, true },
        { major, 60, 0, true }, { major, 60, 1, false },
        { major, -5, 55, true },       // a key restored below 0 still finds G major
        { chromatic, 60, 61, true },
        { unknownScale, 60, 61, true },
        { -3, 60, 66, true },
    };

    for (const auto& c : cases)
    {
        processor.currentScale = c.scale;
        processor.rootNote = c.root;
        EXPECT_EQ (processor.isNoteInScale (c.pitch), c.expected) << "scale " << c.scale << " key " << c.root << " pitch " << c.pitch;
    }
}

TEST_F (ScalesTest, SnapTakesTheNearestScalePitchAndTheLowerOnATie)
{
    struct Case { int scale; int root; int pitch; int expected; };
    // Ties go to the lower pitch: with key 62, pitch 60 has class 10, not in Major, and 59 (class
    // 9) and 61 (class 11) are both one away, so 59 wins. The search stays inside 0..127, and a
    // pitch with no scale pitch within that range comes back as it was.
    const Case cases[] {
        { major, 62, 60, 59 },             // between B and C#: the lower wins
        { major, 61, 60, 60 },             // already in C# major
        { wholeTone, 60, 61, 60 },
        { major, 60, 66, 65 },
        { pentatonicMajor, 60, 70, 69 },   // 69 at distance 1, 72 at 2
        { pentatonicMajor, 60, 71, 72 },   // 72 at distance 1, 69 at 2
        { pentatonicMinor, 65, 127, 125 }, // 128 would be nearer but lies outside 0..127
        { pentatonicMinor, 71, 0, 2 },     // -1 would be nearer but lies outside 0..127
        { chromatic, 60, 61, 61 },
        { unknownScale, 60, 61, 61 },
        { major, 60, 300, 300 },           // nothing in reach: unchanged
        { major, 60, -40, -40 },
    };

    for (const auto& c : cases)
    {
        processor.currentScale = c.scale;
        processor.rootNote = c.root;
        EXPECT_EQ (processor.snapToScale (c.pitch), c.expected) << "scale " << c.scale << " key " << c.root << " pitch " << c.pitch;
    }
}

TEST_F (ScalesTest, DegreeOfAPitchWithItsOctave)
{
    struct Case { int scale; int pitch; int base; int degree; int octave; };
    // Worked case: pitch 31, base 60 gives 31 - 60 = -29, floored to octave -3 (-36) with
    // remainder 7, the fifth Major interval, so degree 4. Pitch 200 still reports octave floor(140
    // / 12) = 11 although the degree is -1.
    const Case cases[] {
        { major, 64, 60, 2, 0 },
        { major, 52, 60, 2, -1 },
        { major, 31, 60, 4, -3 },
        { major, 59, 60, 6, -1 },            // octave is floored: -1 for one semitone below
        { major, 61, 60, 0, 0 },             // off the scale: 60 and 62 tie, the lower wins
        { major, 66, 60, 3, 0 },             // F# -> F
        { pentatonicMajor, 71, 60, 0, 1 },   // B -> the C above, one octave up
        { chromatic, 61, 60, 1, 0 },
        { chromatic, 59, 60, 11, -1 },
        { major, 200, 60, -1, 11 },          // off the scale and no pitch in reach
        { unknownScale, 66, 60, 3, 0 },      // an unknown scale lists as Major
    };

    for (const auto& c : cases)
    {
        processor.currentScale = c.scale;
        // The sentinel 1234 shows that the out-parameter is written in every case, including the
        // one with no degree found.
        int octave = 1234;
        EXPECT_EQ (processor.noteToScaleDegree (c.pitch, c.base, octave), c.degree) << c.pitch << " base " << c.base;
        EXPECT_EQ (octave, c.octave) << c.pitch << " base " << c.base;
    }
}

TEST_F (ScalesTest, PitchOfADegreeClampsOnlyValidDegreesOfRealScales)
{
    struct Case { int scale; int degree; int octave; int base; int expected; };
    // The result is base + 12 * octave + interval: degree 4, octave -3, base 62 gives 62 - 36 + 7
    // = 33. Only valid degrees of a table scale are clamped to 0..127. Degree 7, degree 9 and
    // degree -1 fall back to base + 12 * octave, and Chromatic adds the degree directly, so 60 +
    // 13 = 73.
    const Case cases[] {
        { major, 2, 0, 62, 66 },
        { major, 2, -1, 62, 54 },
        { major, 4, -3, 62, 33 },
        { major, 6, 6, 60, 127 },        // 143 clamped
        { major, 0, -6, 60, 0 },         // -12 clamped
        { major, 7, 0, 60, 60 },         // no such degree: the octave's key, unclamped
        { major, 9, 10, 60, 180 },
        { major, -1, -6, 60, -12 },
        { chromatic, 13, 0, 60, 73 },    // chromatic is never clamped
        { chromatic, 0, -6, 60, -12 },
        { unknownScale, 3, 0, 60, 65 },
    };

    for (const auto& c : cases)
    {
        processor.currentScale = c.scale;
        EXPECT_EQ (processor.scaleDegreeToNote (c.degree, c.octave, c.base), c.expected)
            << "scale " << c.scale << " degree " << c.degree << " octave " << c.octave;
    }
}

//==============================================================================
TEST_F (ScalesTest, KeyChangeKeepsDegreeAndOctaveAndClampsBassNotes)
{
    struct Case { int scale; int from; int to; std::vector<int> before; std::vector<int> after; };
    // In the Major cases each note keeps its degree and octave relative to the key: 64 is degree 2
    // of C, so it becomes degree 2 of D, which is 66, and 61 first resolves to degree 0 through
    // the lower tie. A note in 12..31 stays at the register's edge, so 31 holds rather than
    // reaching 33 and 12 holds rather than falling to 0. Chromatic shifts every note by the key
    // difference and only clamps to 0..127: 12 becomes 1, 120 becomes 127 and 5 becomes 0.
    const std::vector<Case> cases {
        // E (degree 2) stays degree 2, an octave lower too; bass G would reach 33.
        { major, 60, 62, { 64, 52, 31, 61 }, { 66, 54, 31, 62 } },
        // B to C moves down by 11: the bass note 12 leaves the bass register.
        { chromatic, 71, 60, { 60, 12, 100, 5 }, { 49, 1, 89, 0 } },
        { chromatic, 60, 71, { 120, 20 }, { 127, 31 } },
        // A bass note that would fall below 12 stays at 12.
        { major, 71, 60, { 12 }, { 12 } },
        // Pitches restored outside 0..127 end up in range.
        { major, 60, 62, { 300, -40 }, { 127, 0 } },
        { unknownScale, 60, 62, { 64 }, { 66 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "scale " << c.scale << " " << c.from << " -> " << c.to);
        // Clearing first makes the size check below count only this call's entry.
        processor.undoStack.clear();
        processor.currentScale = c.scale;
        processor.rootNote = c.from;
        processor.notes.clear();
        for (auto pitch : c.before)
            processor.notes.push_back ({ pitch, 0, 1, 100.0f });

        processor.setRootNote (c.to);

        EXPECT_EQ (pitches(), c.after);
        EXPECT_EQ (processor.rootNote, c.to);
        // A key change that moves notes pushes exactly one undo entry, and that entry holds one
        // item per note in the pattern.
        ASSERT_EQ (processor.undoStack.size(), 1u);
        EXPECT_EQ (processor.undoStack.back().size(), c.before.size());
    }
}

TEST_F (ScalesTest, KeyChangeWithoutMovingNotesLeavesTheHistoryAlone)
{
    struct Case { int current; int requested; bool empty; int storedKey; };
    // No undo entry is pushed when the key is unchanged or the pattern is empty, yet the stored
    // key is still clamped: 200 becomes 127 and -7 becomes 0.
    const Case cases[] {
        { 60, 60, false, 60 },   // the same key
        { 60, 62, true, 62 },    // empty pattern: the key changes, nothing else
        { 60, 200, true, 127 },  // clamped to 0..127
        { 60, -7, true, 0 },
    };

    for (const auto& c : cases)
    {
        setPitches ({ 64, 67 });
        if (c.empty)
            processor.notes.clear();
        processor.undoStack.clear();
        processor.rootNote = c.current;
        const auto before = processor.notes;

        processor.setRootNote (c.requested);

        EXPECT_EQ (processor.rootNote, c.storedKey);
        // Comparing whole notes, not just pitches, shows that no field of any note changed.
        EXPECT_EQ (processor.notes, before);
        EXPECT_TRUE (processor.undoStack.empty());
    }
}

TEST_F (ScalesTest, ScaleChangeSnapsEveryNoteOnce)
{
    struct Case { int root; int from; int to; std::vector<int> before; std::vector<int> after; };
    // Every note snaps to the nearest pitch of the new scale, with the lower pitch winning ties.
    // In Whole Tone from C, 61, 65 and 67 each sit between two scale pitches, so they go down to
    // 60, 64 and 66. Bass notes are not held in their register here: with key 68, pitch 31 has
    // class 11, so 32 (one away) wins over 29 (two away).
    const std::vector<Case> cases {
        { 60, major, wholeTone, { 60, 61, 65, 67 }, { 60, 60, 64, 66 } },
        { 68, major, pentatonicMajor, { 31 }, { 32 } },   // a bass note leaves the bass register upwards
        { 67, major, pentatonicMajor, { 12 }, { 11 } },   // ... and downwards
        { 60, chromatic, major, { 61, 20 }, { 60, 19 } }, // bass notes snap too
    };

    for (const auto& c : cases)
    {
        processor.rootNote = c.root;
        processor.currentScale = c.from;
        processor.undoStack.clear();
        processor.notes.clear();
        for (auto pitch : c.before)
            processor.notes.push_back ({ pitch, 0, 1, 100.0f });

        processor.setCurrentScale (c.to);

        EXPECT_EQ (processor.currentScale, c.to);
        EXPECT_EQ (pitches(), c.after);
        EXPECT_EQ (processor.undoStack.size(), 1u);
    }
}

TEST_F (ScalesTest, ScaleChangeWithoutMovingNotesLeavesTheHistoryAlone)
{
    struct Case { int from; int to; bool empty; };
    // Nothing moves when the scale is unchanged, when the new scale is Chromatic or when the
    // pattern is empty, and then no undo entry is pushed.
    const Case cases[] {
        { major, major, false },
        { major, chromatic, false },  // Chromatic never moves notes
        { major, wholeTone, true },
    };

    for (const auto& c : cases)
    {
        setPitches ({ 61, 66 });
        if (c.empty)
            processor.notes.clear();
        processor.currentScale = c.from;
        processor.undoStack.clear();
        const auto before = processor.notes;

        processor.setCurrentScale (c.to);

        EXPECT_EQ (processor.currentScale, c.to);
        EXPECT_EQ (processor.notes, before);
        EXPECT_TRUE (processor.undoStack.empty());
    }
}

TEST_F (ScalesTest, PitchRangeSettersClampAndPushTheOtherBound)
{
    struct Case { bool setMin; int value; int expectedMin; int expectedMax; };
    // Each case starts from 36..54. Setting one bound past the other pushes the other bound to
    // match, as max 20 drags min to 20 and min 200 drags max to 127. A min request of 10 ends at
    // 29, and a max request of -5 ends at 0 with min following.
    const Case cases[] {
        { false, 20, 20, 20 },
        { true, 10, 29, 54 },
        { true, 40, 40, 54 },
        { true, 200, 127, 127 },
        { false, -5, 0, 0 },
        { false, 300, 36, 127 },
    };

    for (const auto& c : cases)
    {
        setPitches ({ 70, 20 });
        processor.minMidiNote = 36;
        processor.maxMidiNote = 54;
        processor.undoStack.clear();
        const auto before = processor.notes;

        if (c.setMin)
            processor.setMinMidiNote (c.value);
        else
            processor.setMaxMidiNote (c.value);

        EXPECT_EQ (processor.minMidiNote, c.expectedMin) << c.value;
        EXPECT_EQ (processor.maxMidiNote, c.expectedMax) << c.value;
        // The range setters change neither the notes nor the undo history.
        EXPECT_EQ (processor.notes, before);
        EXPECT_TRUE (processor.undoStack.empty());
    }
}

//==============================================================================
TEST_F (ScalesTest, ManyDrawsStayInRangeAndInScaleForEveryScaleAndKey)
{
    // A fixed seed keeps the 18 x 12 x 200 checks repeatable, so a failure points at the same
    // pitch on every run.
    juce::Random random (1234);

    for (int scale = 0; scale < VelmarinoAudioProcessor::numScales; ++scale)
    {
        for (int root = 60; root < 72; ++root)
        {
            processor.currentScale = scale;
            processor.rootNote = root;
            processor.minMidiNote = 36;
            processor.maxMidiNote = 70;

            for (int i = 0; i < 200; ++i)
            {
                const auto main = processor.randomMainPitch (random);
                ASSERT_GE (main, 36);
                ASSERT_LE (main, 70);
                ASSERT_TRUE (processor.isNoteInScale (main)) << "scale " << scale << " key " << root << " pitch " << main;

                const auto bass = processor.randomBassPitch (random);
                // A bass draw must land in the bass register and in the scale, but it ignores
                // minMidiNote and maxMidiNote.
                ASSERT_TRUE (isBassPitch (bass)) << bass;
                ASSERT_TRUE (processor.isNoteInScale (bass)) << "scale " << scale << " key " << root << " pitch " << bass;
            }
        }
    }
}

TEST_F (ScalesTest, ChromaticBassDrawsCoverTheWholeRegisterEvenly)
{
    processor.currentScale = chromatic;
    juce::Random random (99);
    std::map<int, int> counts;

    // Each of the 20 pitches 12..31 should get about 20000 / 20 = 1000 draws, and the checks allow
    // 800 to 1200 in integer arithmetic.
    constexpr int numDraws = 20000;
    for (int i = 0; i < numDraws; ++i)
        ++counts[processor.randomBassPitch (random)];

    // Exactly 20 distinct pitches, from 12 up to 31, means that the draws cover the register with
    // no gap and no stray pitch.
    ASSERT_EQ (counts.size(), 20u);
    EXPECT_EQ (counts.begin()->first, 12);
    EXPECT_EQ (counts.rbegin()->first, 31);
    for (const auto& [pitch, count] : counts)
    {
        EXPECT_GT (count, numDraws / 20 * 8 / 10) << pitch;
        EXPECT_LT (count, numDraws / 20 * 12 / 10) << pitch;
    }
}

TEST_F (ScalesTest, MainDrawsOnNarrowRanges)
{
    struct Case { int scale; int min; int max; std::set<int> expected; };
    // With the range 20..20, Major, Pentatonic Minor and Chromatic all draw only 32, whether or
    // not 32 is in the scale. With the range 61..61 in C major, the only candidate is off the
    // scale and is still returned.
    const std::vector<Case> cases {
        { major, 60, 64, { 60, 62, 64 } },
        { major, 20, 20, { 32 } },             // the draw never goes below 32
        { pentatonicMinor, 20, 20, { 32 } },
        { chromatic, 20, 20, { 32 } },
        { chromatic, 40, 43, { 40, 41, 42, 43 } },
        { major, 61, 61, { 61 } },             // not in the scale, returned after 20 attempts
    };

    for (const auto& c : cases)
    {
        processor.currentScale = c.scale;
        processor.rootNote = 60;
        // Opening the range first makes the two following calls settle on c.min..c.max, whatever
        // bounds the previous case left.
        processor.setMaxMidiNote (127);
        processor.setMinMidiNote (c.min);
        processor.setMaxMidiNote (c.max);

        juce::Random random (7);
        std::set<int> seen;
        for (int i = 0; i < 500; ++i)
            seen.insert (processor.randomMainPitch (random));

        EXPECT_EQ (seen, c.expected) << "scale " << c.scale << " range " << c.min << ".." << c.max;
    }
}

TEST_F (ScalesTest, DrawsConsumeTheDocumentedNumberOfDraws)
{
    // After a pitch draw the generator must be exactly as far along as a
    // reference that took the given number of draws.
    struct Case { const char* what; int scale; int min; int max; bool bass; int draws; };
    // juce::Random advances its seed once per call, so if the next outputs match, the pitch draw
    // made exactly as many calls as the reference. A Major draw over a span within one octave
    // draws only a degree, a wider span draws an octave too, and a bass draw always draws both.
    const Case cases[] {
        { "chromatic main", chromatic, 36, 54, false, 1 },
        { "chromatic main on an empty range", chromatic, 20, 20, false, 1 },
        { "chromatic bass", chromatic, 36, 54, true, 1 },
        { "bass: degree and octave", major, 36, 54, true, 2 },
        { "main within one octave: degree only", major, 60, 64, false, 1 },
        { "main across two octaves: degree and octave", major, 36, 54, false, 2 },
        { "20 failed attempts of one draw each", major, 61, 61, false, 20 },
    };

    for (const auto& c : cases)
    {
        processor.currentScale = c.scale;
        processor.rootNote = 60;
        processor.setMaxMidiNote (127);
        processor.setMinMidiNote (c.min);
        processor.setMaxMidiNote (c.max);

        // Twenty seeds make a match reached by chance in a single case very unlikely to hide a
        // wrong count.
        for (juce::int64 seed = 1; seed <= 20; ++seed)
        {
            juce::Random random (seedFor (seed)), reference (seedFor (seed));

            if (c.bass)
                processor.randomBassPitch (random);
            else
                processor.randomMainPitch (random);

            for (int i = 0; i < c.draws; ++i)
                reference.nextInt();

            EXPECT_EQ (random.nextInt(), reference.nextInt()) << c.what << " seed " << seed;
        }
    }
}

TEST_F (ScalesTest, UnknownScaleDrawsMajorPitches)
{
    // Key 62 with an out-of-table index must yield only pitches whose class relative to D is in
    // Major's intervals, for both main and bass draws.
    processor.currentScale = unknownScale;
    processor.rootNote = 62;
    processor.minMidiNote = 36;
    processor.maxMidiNote = 80;
    const std::vector<int> majorIntervals { 0, 2, 4, 5, 7, 9, 11 };

    juce::Random random (5);
    for (int i = 0; i < 500; ++i)
    {
        const auto main = processor.randomMainPitch (random);
        EXPECT_TRUE (inIntervals (majorIntervals, classOf (main, 62))) << main;
        const auto bass = processor.randomBassPitch (random);
        EXPECT_TRUE (isBassPitch (bass));
        EXPECT_TRUE (inIntervals (majorIntervals, classOf (bass, 62))) << bass;
    }
}

TEST_F (ScalesTest, DrawsStayInMidiRangeForSettingsRestoredOutOfRange)
{
    struct Case { int min; int max; int root; };
    // Settings outside 0..127 are written to the fields without the setters' clamping, including
    // min above max and a key of 1000. Main draws must still fall in 32..127 and bass draws in the
    // bass register, for Chromatic, Major, scale 16 and the unknown index.
    const Case cases[] {
        { 500, 900, 60 },
        { -100, -50, 60 },
        { 36, 1000, -5 },
        { 200, 10, 1000 },
    };

    for (int scale : { 0, 1, 16, 42 })
    {
        for (const auto& c : cases)
        {
            processor.currentScale = scale;
            processor.minMidiNote = c.min;
            processor.maxMidiNote = c.max;
            processor.rootNote = c.root;

            juce::Random random (11);
            for (int i = 0; i < 200; ++i)
            {
                const auto main = processor.randomMainPitch (random);
                EXPECT_GE (main, 32);
                EXPECT_LE (main, 127);
                EXPECT_TRUE (isBassPitch (processor.randomBassPitch (random)));
            }
        }
    }
}
