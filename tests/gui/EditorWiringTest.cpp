// Every control driven through the framework (button clicks as posted
// messages, combo-box choices, field changes with notification) and what it
// does to the real processor.

#include "EditorTestSupport.h"

#include <algorithm>
#include <cmath>
#include <tuple>

using namespace editor_test;

namespace
{
// A pattern with main notes (two of them share start and pitch) and bass notes.
std::vector<Note> mixedPattern()
{
    // The two notes at pitch 64 and step 9 differ only in length, which gives thin a duplicate to
    // collapse. Pitches 24 and 31 are the bass notes: the R-pitch check expects exactly two. 40
    // counts as a main note. The note at step 31 sits on the last step of a 32-step loop, so a
    // one-step shift wraps it.
    return { makeNote (60, 0, 2), makeNote (62, 4, 1), makeNote (64, 9, 3), makeNote (64, 9, 1),
             makeNote (67, 31, 1), makeNote (24, 0, 4), makeNote (31, 12, 2), makeNote (40, 20, 2) };
}

int countUpper (const std::vector<Note>& notes)
{
    return (int) std::count_if (notes.begin(), notes.end(), [] (const Note& n) { return isUpperMainPitch (n.midiNote); });
}
} // namespace

// The pattern goes into the processor before the editor opens, so every control starts out
// reflecting it and each test begins with the same eight notes.
class EditorWiring : public EditorFixture
{
protected:
    void SetUp() override
    {
        setPattern (*processor, mixedPattern());
        openEditor();
    }

    // Writes the grid's selection fields directly, with no mouse drag. The ends may be given in
    // either order, and -1/-1 means no selection, which the operations treat as the whole loop.
    void select (int start, int end)
    {
        editor->sequencer.selectionStart = start;
        editor->sequencer.selectionEnd = end;
    }

    VelmarinoAudioProcessor& p() { return *processor; }
    VelmarinoAudioProcessorEditor& e() { return *editor; }
};

// One zoom-in multiplies both zooms by 1.3333334 and each zoom-out by 0.75. After the grid is
// resized it must be exactly its required width.
TEST_F (EditorWiring, ZoomButtonsScaleBothZooms)
{
    const auto h = e().sequencer.horizontalZoom;
    const auto v = e().sequencer.verticalZoom;

    click (e().zoomInButton);
    EXPECT_FLOAT_EQ (e().sequencer.horizontalZoom, h * 1.3333334f);
    EXPECT_FLOAT_EQ (e().sequencer.verticalZoom, v * 1.3333334f);
    EXPECT_EQ (e().sequencer.getWidth(), e().sequencer.getRequiredWidth());

    click (e().zoomOutButton);
    click (e().zoomOutButton);
    // In, out, out gives h × 1.3333334 × 0.5625, which is about 0.75 h. The vertical zoom is
    // checked through jmax because it has a lower limit of 0.25.
    EXPECT_FLOAT_EQ (e().sequencer.horizontalZoom, h * 1.3333334f * 0.75f * 0.75f);
    EXPECT_FLOAT_EQ (e().sequencer.verticalZoom, juce::jmax (0.25f, v * 1.3333334f * 0.75f * 0.75f));
    EXPECT_TRUE (p().undoStack.empty()) << "zooming is no edit";
}

// Each shift rotates only the main notes by one step with wraparound and pushes one undo entry.
// Right moves 67@31 to 0, and two lefts then leave it one step left of where it began, so 60@0
// ends at 31.
TEST_F (EditorWiring, ShiftButtonsRotateMainNotesOnly)
{
    click (e().shiftRightButton);
    auto mains = mainNotesOf (p().notes);
    EXPECT_TRUE (std::any_of (mains.begin(), mains.end(), [] (const Note& n) { return n.midiNote == 67 && n.startStep == 0; }));
    EXPECT_EQ (bassNotesOf (p().notes), bassNotesOf (mixedPattern()));
    EXPECT_EQ (p().undoStack.size(), 1u);

    click (e().shiftLeftButton);
    click (e().shiftLeftButton);
    mains = mainNotesOf (p().notes);
    EXPECT_TRUE (std::any_of (mains.begin(), mains.end(), [] (const Note& n) { return n.midiNote == 60 && n.startStep == 31; }));
    EXPECT_EQ (p().undoStack.size(), 3u);
}

// lengthItemId is the note-length combo item id. count is written into the count field.
// expectedLength is the step length the notes must match (mono) or may not exceed. mono means the
// new notes must be laid end to end from the range start.
struct GenerationCase
{
    const char* what;
    bool replace;
    int lengthItemId;
    double count;
    int selStart, selEnd;
    int expectedNewNotes;   // -1: do not check the count
    int expectedLength;     // 0: any length 1..4
    bool mono;
};

// Lets googletest print the case description instead of raw bytes when a parameterised case fails.
inline void PrintTo (const GenerationCase& c, std::ostream* os) { *os << c.what; }

class EditorGeneration : public EditorWiring, public ::testing::WithParamInterface<GenerationCase>
{
};

// The count field is set without notification because only the New/Add click reads it. The
// expectation rebuilds which old notes survive and then checks that they form an unchanged prefix
// of the processor's notes.
TEST_P (EditorGeneration, NewAndAddUseTheCountFieldTheLengthBoxAndTheSelection)
{
    const auto& c = GetParam();
    select (c.selStart, c.selEnd);
    choose (e().noteLengthBox, c.lengthItemId);
    e().noteCountField.setValue (c.count, juce::dontSendNotification);
    const auto before = p().notes;

    click (c.replace ? e().newButton : e().addButton);

    EXPECT_EQ (p().undoStack.size(), 1u) << c.what;
    ASSERT_GE (p().notes.size(), 1u);

    // Notes that were kept come first, the generated ones follow.
    std::vector<Note> kept;
    // Orders the selection ends so reversed selections such as 7..3 are checked as 3..7.
    const auto s = juce::jmin (c.selStart, c.selEnd), en = juce::jmax (c.selStart, c.selEnd);
    for (const auto& n : before)
    {
        // A note covers startStep through startStep + durationSteps − 1, inclusive. For example,
        // 60@0 with length 2 covers 0..1, so it overlaps a 0..9 selection. With no selection every
        // note overlaps.
        const auto overlaps = c.selStart < 0 || (n.startStep <= en && n.startStep + n.durationSteps - 1 >= s);
        // Add keeps everything. New drops only upper main notes inside the range, so bass notes
        // always survive.
        if (! c.replace || ! isUpperMainPitch (n.midiNote) || ! overlaps)
            kept.push_back (n);
    }

    ASSERT_GE (p().notes.size(), kept.size());
    EXPECT_TRUE (std::equal (kept.begin(), kept.end(), p().notes.begin())) << c.what;
    // Whatever follows the kept prefix is what the click generated.
    const std::vector<Note> added (p().notes.begin() + (long) kept.size(), p().notes.end());

    if (c.expectedNewNotes >= 0)
        EXPECT_EQ ((int) added.size(), c.expectedNewNotes) << c.what;

    // With no selection the allowed range is the whole loop, 0..totalSteps−1. Otherwise it is the
    // ordered selection.
    const auto lo = c.selStart < 0 ? 0 : s;
    const auto hi = c.selStart < 0 ? p().totalSteps - 1 : en;

    for (size_t i = 0; i < added.size(); ++i)
    {
        const auto& n = added[i];
        // Generated pitches never go below 32, nor below the range field's minimum.
        EXPECT_GE (n.midiNote, juce::jmax (32, p().minMidiNote)) << c.what;
        EXPECT_LE (n.midiNote, p().maxMidiNote) << c.what;
        EXPECT_GE (n.startStep, lo) << c.what;
        EXPECT_LE (n.startStep + n.durationSteps - 1, hi) << c.what;

        // Mono notes are placed end to end from the range start. For 1/8mono over a 32-step loop
        // that gives 16 notes of 2 steps at 0, 2, …, 30, whatever the count field says.
        if (c.mono)
            EXPECT_EQ (n.startStep, lo + (int) i * c.expectedLength) << c.what;
        if (c.expectedLength > 0 && ! c.mono)
            EXPECT_LE (n.durationSteps, c.expectedLength) << c.what;
        if (c.mono)
            EXPECT_EQ (n.durationSteps, c.expectedLength) << c.what;
        // The random length (code −1) keeps every note between 1 and 4 steps long.
        if (c.expectedLength == 0)
            EXPECT_LE (n.durationSteps, 4) << c.what;
    }
}

// The expected counts come from the length rules. 5.9 truncates to 5. 1/8mono on 3..7 fits two
// 2-step notes at 3 and 5. A 16-step mono note cannot fit in 0..9, so nothing is added. 1/4mono
// over 8..23 gives 16/4 = 4 notes. 1/2mono over 32 steps gives 4.
INSTANTIATE_TEST_SUITE_P (
    LengthCodes, EditorGeneration,
    ::testing::Values (
        GenerationCase { "New, Random, 12 notes, whole loop", true, 1, 12.0, -1, -1, 12, 0, false },
        GenerationCase { "New, 1/16, count 5.9 truncates", true, 2, 5.9, -1, -1, 5, 1, false },
        GenerationCase { "Add, 1/2, selection 0..9", false, 5, 7.0, 0, 9, 7, 8, false },
        GenerationCase { "New, 1/8mono over the loop", true, 8, 3.0, -1, -1, 16, 2, true },
        GenerationCase { "Add, 1/8mono, reversed selection 7..3", false, 8, 3.0, 7, 3, 2, 2, true },
        GenerationCase { "New, 1mono, selection 0..9 adds nothing", true, 11, 3.0, 0, 9, 0, 16, true },
        GenerationCase { "Add, 1/4mono, selection 8..23", false, 9, 1.0, 8, 23, 4, 4, true },
        GenerationCase { "New, 1 (16 steps), selection 2..9", true, 6, 4.0, 2, 9, 4, 16, false },
        GenerationCase { "Add, 1/16mono, one-step selection", false, 7, 1.0, 5, 5, 1, 1, true },
        GenerationCase { "Add, 1/4, count 1", false, 4, 1.0, -1, -1, 1, 4, false },
        GenerationCase { "New, 1/2mono", true, 10, 1.0, -1, -1, 4, 8, true }),
    [] (const auto& info) { return caseName (info.index, info.param.what); });

// Item ids map to codes: item 1 is random (−1), items 2–6 are plain lengths of 1–16 steps, and
// items 7–11 are the mono lengths written as 100 plus the step count. For example, item 8 gives
// 102.
TEST_F (EditorWiring, LengthCodeOfEveryItem)
{
    const int expected[] = { -1, 1, 2, 4, 8, 16, 101, 102, 104, 108, 116 };

    for (int id = 1; id <= 11; ++id)
    {
        choose (e().noteLengthBox, id);
        EXPECT_EQ (e().noteLengthCode(), expected[id - 1]) << "item " << id;
    }

    // Id 0 clears the box's choice, and an empty choice falls back to −1, the same code as random.
    e().noteLengthBox.setSelectedId (0, juce::dontSendNotification);
    EXPECT_EQ (e().noteLengthCode(), -1);
    EXPECT_TRUE (p().undoStack.empty()) << "the length box has no action of its own";
}

// expectedStartsAndLengths lists the generated (start, length) pairs in the order the processor
// stores them.
struct BassLineCase
{
    const char* what;
    int buttonIndex;   // 0 "bass note", 1..4 "var1".."var4"
    int selStart, selEnd;
    std::vector<std::pair<int, int>> expectedStartsAndLengths;
};

inline void PrintTo (const BassLineCase& c, std::ostream* os) { *os << c.what; }

class EditorBassLines : public EditorWiring, public ::testing::WithParamInterface<BassLineCase>
{
};

// All cases start from one main note and two old 3-step bass notes at 0 and 28. Each click must
// leave the main note alone and add exactly one undo step.
TEST_P (EditorBassLines, TemplateButtonsReplaceTheBassNotesOfTheRange)
{
    const auto& c = GetParam();
    // Old bass notes three steps long: no template of these cases makes one.
    setPattern (p(), { makeNote (60, 0, 2), makeNote (20, 0, 3), makeNote (20, 28, 3) });
    select (c.selStart, c.selEnd);
    juce::TextButton* buttons[] = { &e().bassNoteButton, &e().var1Button, &e().var2Button, &e().var3Button, &e().var4Button };

    click (*buttons[c.buttonIndex]);

    EXPECT_EQ (mainNotesOf (p().notes), (std::vector<Note> { makeNote (60, 0, 2) })) << c.what;
    EXPECT_EQ (p().undoStack.size(), 1u);

    std::vector<std::pair<int, int>> generated;
    for (const auto& n : bassNotesOf (p().notes))
    {
        // No template produces a 3-step note, so a note matching this filter is an old one left
        // outside the range. Everything else is generated.
        if (n.midiNote == 20 && (n.startStep == 0 || n.startStep == 28) && n.durationSteps == 3)
            continue;   // an old bass note outside the range may stay
        generated.emplace_back (n.startStep, n.durationSteps);
    }

    EXPECT_EQ (generated, c.expectedStartsAndLengths) << c.what;
}

// The two var1 cases share one expected list, so the bass buttons order the selection ends
// themselves. Where a case has a range, the last note ends on its last step: 20+1−1 and 16+5−1 are
// both 20.
INSTANTIATE_TEST_SUITE_P (
    Templates, EditorBassLines,
    ::testing::Values (
        BassLineCase { "var4 over the loop", 4, -1, -1, { { 0, 2 }, { 6, 2 }, { 16, 2 }, { 22, 2 } } },
        BassLineCase { "var1 on 5..20", 1, 5, 20, { { 6, 4 }, { 10, 2 }, { 14, 2 }, { 16, 2 }, { 20, 1 } } },
        BassLineCase { "var1 on 20..5 (reversed)", 1, 20, 5, { { 6, 4 }, { 10, 2 }, { 14, 2 }, { 16, 2 }, { 20, 1 } } },
        BassLineCase { "var2 over the loop", 2, -1, -1, { { 0, 4 }, { 6, 4 }, { 12, 4 }, { 16, 4 }, { 22, 4 }, { 28, 4 } } },
        BassLineCase { "var3 on 0..15", 3, 0, 15, { { 0, 2 }, { 4, 2 }, { 8, 2 }, { 12, 2 } } },
        BassLineCase { "bass note on 5..20", 0, 5, 20, { { 0, 16 }, { 16, 5 } } }),
    [] (const auto& info) { return caseName (info.index, info.param.what); });

// Range 0..15 holds the main notes 60, 62 and the two 64s. Thin removes the duplicate 64 and one
// more note, so the main count drops by two and the bass notes are untouched.
TEST_F (EditorWiring, TransformationButtonsPassTheSelection)
{
    // thin: duplicates of (9, 64) collapse, and one more note goes.
    select (0, 15);
    const auto mainsBefore = (int) mainNotesOf (p().notes).size();
    click (e().thinButton);
    EXPECT_EQ ((int) mainNotesOf (p().notes).size(), mainsBefore - 2);
    EXPECT_EQ (bassNotesOf (p().notes), bassNotesOf (mixedPattern()));

    // timing keeps every note in its own beat and inside the range.
    setPattern (p(), mixedPattern());
    select (4, 11);
    click (e().timingButton);
    // Only 62@4 and 64@9 start inside 4..11, so only they are bounded. The other main notes lie
    // outside the range.
    for (const auto& n : mainNotesOf (p().notes))
        if (n.midiNote == 62 || n.midiNote == 64)
            EXPECT_TRUE (n.startStep >= 4 && n.startStep <= 11) << n.startStep;
    EXPECT_EQ (p().undoStack.size(), 1u);

    // Randomize Pitches: pitches from 32 up get new pitches in the range, starts stay.
    setPattern (p(), mixedPattern());
    select (-1, -1);
    // The note list keeps its order, so notes can be paired with the original by index. 36..54 is
    // the default range of the min/max fields, as the octave cases' defaults show.
    click (e().randomizePitchesButton);
    const auto original = mixedPattern();
    ASSERT_EQ (p().notes.size(), original.size());
    for (size_t i = 0; i < p().notes.size(); ++i)
    {
        const auto& before = original[i];
        const auto& after = p().notes[i];
        EXPECT_EQ (after.startStep, before.startStep);
        if (isUpperMainPitch (before.midiNote))
            EXPECT_TRUE (after.midiNote >= 36 && after.midiNote <= 54) << after.midiNote;
        else
            EXPECT_EQ (after.midiNote, before.midiNote);
    }

    // R-pitch: only bass pitches change, and stay bass pitches.
    setPattern (p(), mixedPattern());
    click (e().bassPitchButton);
    EXPECT_EQ (mainNotesOf (p().notes), mainNotesOf (mixedPattern()));
    for (const auto& n : bassNotesOf (p().notes))
        EXPECT_TRUE (isBassPitch (n.midiNote));
    // The count must stay two, so R-pitch replaces pitches in place rather than adding or removing
    // bass notes.
    EXPECT_EQ (bassNotesOf (p().notes).size(), 2u);
    EXPECT_EQ (p().undoStack.size(), 1u);

    // Timing (bass): main notes keep their places.
    setPattern (p(), mixedPattern());
    click (e().bassTimingButton);
    auto mains = mainNotesOf (p().notes);
    auto expectedMains = mainNotesOf (mixedPattern());
    // The bass timing operation may reorder the list, so both sides are sorted by (start, pitch,
    // length) before being compared as sets of places.
    const auto byPlace = [] (const Note& a, const Note& b)
    { return std::tie (a.startStep, a.midiNote, a.durationSteps) < std::tie (b.startStep, b.midiNote, b.durationSteps); };
    std::sort (mains.begin(), mains.end(), byPlace);
    std::sort (expectedMains.begin(), expectedMains.end(), byPlace);
    EXPECT_EQ (mains, expectedMains);
    EXPECT_EQ (p().undoStack.size(), 1u);
}

// Clearing bass over 0..3 removes only 24@0 (covering 0..3), and 31@12 stays. Clearing main with
// no selection removes all six main notes. The result is two history steps.
TEST_F (EditorWiring, ClearButtonsUndoAndRedo)
{
    select (0, 3);
    click (e().clearBassButton);
    EXPECT_EQ (bassNotesOf (p().notes), (std::vector<Note> { makeNote (31, 12, 2) }));
    EXPECT_EQ (mainNotesOf (p().notes), mainNotesOf (mixedPattern()));

    select (-1, -1);
    click (e().clearMainButton);
    EXPECT_TRUE (mainNotesOf (p().notes).empty());
    EXPECT_EQ (bassNotesOf (p().notes), (std::vector<Note> { makeNote (31, 12, 2) }));
    EXPECT_EQ (p().undoStack.size(), 2u);

    click (e().undoButton);
    click (e().undoButton);
    EXPECT_EQ (p().notes, mixedPattern());
    // The third undo finds an empty stack and must leave the notes as they are.
    click (e().undoButton);   // nothing left
    EXPECT_EQ (p().notes, mixedPattern());

    // Redo reapplies only the bass clear, so the main clear remains as the one entry on the redo
    // stack.
    click (e().redoButton);
    EXPECT_EQ (bassNotesOf (p().notes), (std::vector<Note> { makeNote (31, 12, 2) }));
    EXPECT_EQ (p().redoStack.size(), 1u);
}

TEST_F (EditorWiring, DuplicateNeedsASelectionAndOrdersItsEnds)
{
    // Three main notes and one bass note (pitch 20) at step 3 inside the range 2..5.
    setPattern (p(), { makeNote (60, 2, 1), makeNote (62, 5, 1), makeNote (20, 3, 1), makeNote (64, 9, 1) });

    // With the fixture's empty selection, duplicate does nothing and records nothing.
    click (e().duplicateButton);
    EXPECT_EQ (p().notes.size(), 4u);
    EXPECT_TRUE (p().undoStack.empty()) << "no selection, no operation";

    // Reversed 5..2 is treated as 2..5, four steps long. Main notes in it are copied four steps
    // later: 60@2 to 6 and 62@5 to 9. The bass note at 3 is not copied, and the copies are
    // appended after the existing notes.
    select (5, 2);
    click (e().duplicateButton);
    EXPECT_EQ (p().notes, (std::vector<Note> { makeNote (60, 2, 1), makeNote (62, 5, 1), makeNote (20, 3, 1),
                                               makeNote (64, 9, 1), makeNote (60, 6, 1), makeNote (62, 9, 1) }));
    EXPECT_EQ (p().undoStack.size(), 1u);
    EXPECT_EQ (e().sequencer.selectionStart, 5) << "the selection is passed on, not changed";
}

// Each click doubles the loop, 32→64 and then 64→128. The third click stays at 128, the same
// ceiling the loop field applies.
TEST_F (EditorWiring, DoubleLoopUpdatesTheFieldAndRefitsTheGrid)
{
    click (e().doubleLoopButton);
    EXPECT_EQ (p().totalSteps, 64);
    EXPECT_EQ (e().loopLengthField.getValue(), 64.0);
    // The horizontal zoom refits as 511 / (20 × (steps + 1)), so 64 steps give 511/1300 ≈ 0.393.
    EXPECT_FLOAT_EQ (e().sequencer.horizontalZoom, 511.0f / (20.0f * 65.0f));
    EXPECT_EQ (e().sequencer.getWidth(), e().sequencer.getRequiredWidth());
    EXPECT_EQ (p().undoStack.size(), 1u);

    click (e().doubleLoopButton);
    click (e().doubleLoopButton);
    EXPECT_EQ (p().totalSteps, 128);
    EXPECT_EQ (e().loopLengthField.getText(), "128");
    // 128 steps would give 511/2580 ≈ 0.198, which the zoom floor raises to 0.25.
    EXPECT_FLOAT_EQ (e().sequencer.horizontalZoom, 0.25f) << "511 / 2580 is below the lower limit";
}

TEST_F (EditorWiring, LoopLengthFieldSetsStepsAndRefitsTheGrid)
{
    // Sent with notification, so the editor's change handler runs exactly as on user input.
    e().loopLengthField.setValue (16.0, juce::sendNotification);
    EXPECT_EQ (p().totalSteps, 16);
    // After shortening to 16 steps, no note may start at or beyond the new end.
    for (const auto& n : p().notes)
        EXPECT_LT (n.startStep, 16);
    EXPECT_FLOAT_EQ (e().sequencer.horizontalZoom, 511.0f / (20.0f * 17.0f));
    EXPECT_EQ (e().sequencer.availableHeight, 392);
    EXPECT_EQ (e().sequencer.getWidth(), e().sequencer.getRequiredWidth());
    EXPECT_TRUE (p().undoStack.empty()) << "the loop length is no history step";

    // Values above 128 are clamped to 128.
    e().loopLengthField.setValue (500.0, juce::sendNotification);
    EXPECT_EQ (p().totalSteps, 128);
}

TEST_F (EditorWiring, RowHeightFieldTakesOverTheRowHeight)
{
    // A requested 100 ends at the vertical zoom's upper limit of 4 and a row height of 80. The
    // field is rewritten to show the value actually used, and the grid becomes 73 rows × 80 pixels
    // tall.
    e().rowHeightField.setValue (100.0, juce::sendNotification);
    EXPECT_TRUE (e().manualRowHeight);
    // Setting a manual height zeroes availableHeight, and manualRowHeight then keeps later layouts
    // from refitting it.
    EXPECT_EQ (e().sequencer.availableHeight, 0);
    EXPECT_FLOAT_EQ (e().sequencer.verticalZoom, 4.0f);
    EXPECT_FLOAT_EQ (e().sequencer.getRowHeight(), 80.0f);
    EXPECT_EQ (e().rowHeightField.getText(), "80");
    EXPECT_EQ (e().sequencer.getHeight(), 73 * 80);

    // 7 is within the limits, so it is taken unchanged.
    e().rowHeightField.setValue (7.0, juce::sendNotification);
    EXPECT_EQ (e().rowHeightField.getText(), "7");
    EXPECT_FLOAT_EQ (e().sequencer.getRowHeight(), 7.0f);

    // Later layouts and loop changes leave the grid's height setting alone.
    e().sequencer.availableHeight = 123;
    e().resized();
    e().loopLengthField.setValue (48.0, juce::sendNotification);
    click (e().sizeButton);
    EXPECT_EQ (e().sequencer.availableHeight, 123);
}

TEST_F (EditorWiring, ScaleAndKeyBoxes)
{
    setPattern (p(), { makeNote (61, 0, 1) });

    // Scale item ids are one above the processor's scale index: item 3 gives 2 and item 18 gives
    // 17.
    choose (e().scaleBox, 3);   // Natural Minor
    EXPECT_EQ (p().currentScale, 2);
    // 61 is not in natural minor on C, so choosing the scale snaps it to 60, and that snap is one
    // history step.
    EXPECT_EQ (p().undoStack.size(), 1u) << "the off-scale note was snapped";

    choose (e().scaleBox, 1);   // Chromatic
    EXPECT_EQ (p().currentScale, 0);

    ASSERT_EQ (p().notes[0].midiNote, 60);

    // Key item ids run upward from C = 60. Item 10 gives 69, and under chromatic the note shifts
    // by the same 9 semitones.
    choose (e().keyBox, 10);    // "A"
    EXPECT_EQ (p().rootNote, 69);
    EXPECT_EQ (p().notes[0].midiNote, 69) << "a chromatic key change moves by the full difference";
    choose (e().keyBox, 1);     // "C"
    EXPECT_EQ (p().rootNote, 60);
    EXPECT_EQ (p().notes[0].midiNote, 60);

    choose (e().scaleBox, 18);
    EXPECT_EQ (p().currentScale, 17);
}

TEST_F (EditorWiring, RangeFieldsKeepEachOtherInStep)
{
    // A maximum below the minimum drags the minimum down with it, and the minimum field shows the
    // new value. Setting the minimum above the maximum works the same way upward. Neither is a
    // history step.
    e().maxNoteField.setValue (30.0, juce::sendNotification);
    EXPECT_EQ (p().maxMidiNote, 30);
    EXPECT_EQ (p().minMidiNote, 30);
    EXPECT_EQ (e().minNoteField.getValue(), 30.0);

    e().minNoteField.setValue (70.0, juce::sendNotification);
    EXPECT_EQ (p().minMidiNote, 70);
    EXPECT_EQ (p().maxMidiNote, 70);
    EXPECT_EQ (e().maxNoteField.getValue(), 70.0);
    EXPECT_TRUE (p().undoStack.empty());
}

TEST_F (EditorWiring, RaisingTheMaximumScrollsItsRowIntoView)
{
    // 20-pixel rows make the grid 1460 pixels tall; the view starts at its bottom.
    e().rowHeightField.setValue (20.0, juce::sendNotification);
    const auto visible = (float) e().gridViewport.getViewHeight();
    // Asking for 5000 clamps the view to the lowest position possible, 1460 minus the view height.
    e().gridViewport.setViewPosition (0, 5000);
    const auto bottom = e().gridViewport.getViewPositionY();
    ASSERT_EQ (bottom, 1460 - e().gridViewport.getViewHeight());

    // Raising 54 -> 60: row top 480 lies above the view, which moves so that
    // the row sits a tenth of the visible height below the top edge.
    e().maxNoteField.setValue (60.0, juce::sendNotification);
    // The scroll runs only when the maximum rises and its row top lies above viewY + 0.2 ×
    // visible. It then places the row 0.1 × visible below the top edge.
    EXPECT_EQ (e().gridViewport.getViewPositionY(), (int) (480.0f - 0.1f * visible));

    // Lowering never scrolls.
    e().gridViewport.setViewPosition (0, bottom);
    e().maxNoteField.setValue (40.0, juce::sendNotification);
    EXPECT_EQ (e().gridViewport.getViewPositionY(), bottom);

    // A raised row below the upper fifth of the view does not scroll.
    e().gridViewport.setViewPosition (0, 0);
    e().maxNoteField.setValue (60.0, juce::sendNotification);   // row top 480 > 0 + 0.2 x visible
    EXPECT_EQ (e().gridViewport.getViewPositionY(), 0);

    // Inside the upper fifth it does: row top 440 < 400 + 0.2 x visible.
    e().gridViewport.setViewPosition (0, 400);
    e().maxNoteField.setValue (62.0, juce::sendNotification);
    EXPECT_EQ (e().gridViewport.getViewPositionY(), (int) (440.0f - 0.1f * visible));

    // Near the top the view stops at 0.
    e().maxNoteField.setValue (84.0, juce::sendNotification);
    EXPECT_EQ (e().gridViewport.getViewPositionY(), 0);
}

// The processor's values and the fields' shown values are kept apart because in one case they
// differ.
struct OctaveCase
{
    const char* what;
    bool up;
    int minBefore, maxBefore;
    int minAfter, maxAfter;         // processor
    double minShown, maxShown;      // fields
};

inline void PrintTo (const OctaveCase& c, std::ostream* os) { *os << c.what; }

class EditorOctaves : public EditorWiring, public ::testing::WithParamInterface<OctaveCase>
{
};

TEST_P (EditorOctaves, MoveTheRangeByAnOctave)
{
    const auto& c = GetParam();
    p().minMidiNote = c.minBefore;
    p().maxMidiNote = c.maxBefore;

    click (c.up ? e().octaveUpButton : e().octaveDownButton);

    EXPECT_EQ (p().minMidiNote, c.minAfter) << c.what;
    EXPECT_EQ (p().maxMidiNote, c.maxAfter) << c.what;
    EXPECT_EQ (e().minNoteField.getValue(), c.minShown) << c.what;
    EXPECT_EQ (e().maxNoteField.getValue(), c.maxShown) << c.what;
    EXPECT_TRUE (p().undoStack.empty());
}

// Down from 36..54 gives 29..42: the minimum stops at 29 while the maximum moves the full 12. Down
// from 36..40 moves the maximum to 28 and pulls the processor's minimum along to 28, but the
// minimum field still shows 29. Upward moves clamp at 127.
INSTANTIATE_TEST_SUITE_P (
    EdgeCases, EditorOctaves,
    ::testing::Values (
        OctaveCase { "default up", true, 36, 54, 48, 66, 48, 66 },
        OctaveCase { "default down", false, 36, 54, 29, 42, 29, 42 },
        OctaveCase { "down below the minimum's floor", false, 36, 40, 28, 28, 29, 28 },
        OctaveCase { "up at the top", true, 120, 127, 127, 127, 127, 127 },
        OctaveCase { "up near the top", true, 100, 120, 112, 127, 112, 127 }),
    [] (const auto& info) { return caseName (info.index, info.param.what); });

TEST_F (EditorWiring, WaveformBox)
{
    // Waveform item ids are one above the processor's waveform type.
    const std::pair<int, int> cases[] = { { 2, 1 }, { 3, 2 }, { 4, 3 }, { 1, 0 } };

    for (const auto& [id, type] : cases)
    {
        choose (e().waveformBox, id);
        EXPECT_EQ (p().waveformType, type) << "item " << id;
    }
}

TEST_F (EditorWiring, EnvelopeSlidersAndFieldsStayInStep)
{
    // Binds each slider, its number field and the processor setting by reference, so one loop
    // checks all four envelope stages.
    struct Row
    {
        juce::Slider& slider;
        DraggableNumberLabel& field;
        float& setting;
    };

    Row rows[] = { { e().attackSlider, e().attackField, p().attackTime }, { e().decaySlider, e().decayField, p().decayTime },
                   { e().sustainSlider, e().sustainField, p().sustainLevel }, { e().releaseSlider, e().releaseField, p().releaseTime } };

    for (auto& r : rows)
    {
        r.slider.setValue (0.42, juce::sendNotification);
        // The slider's change reaches the field only after queued messages run, and the field then
        // shows two decimals.
        dispatchPendingMessages();
        EXPECT_FLOAT_EQ (r.setting, 0.42f);
        EXPECT_EQ (r.field.getText(), "0.42");

        // Field changes work the other way round synchronously: the setting and the slider update
        // without a dispatch.
        r.field.setValue (0.63, juce::sendNotification);
        EXPECT_FLOAT_EQ (r.setting, 0.63f);
        EXPECT_NEAR (r.slider.getValue(), 0.63, 1e-9);
    }

    // The field's value reaches the voices' settings in the processor too.
    e().attackField.setValue (1.5, juce::sendNotification);
    EXPECT_FLOAT_EQ (p().attackTime, 1.5f);
    EXPECT_EQ (p().undoStack.size(), 0u);
}

TEST_F (EditorWiring, PitchShiftVolumeAndMute)
{
    e().pitchShiftField.setValue (-12.0, juce::sendNotification);
    EXPECT_EQ (p().pitchShiftSemitones, -12);

    e().volumeField.setValue (75.0, juce::sendNotification);
    // The processor level is the field value divided by 50, so 75 gives 1.5. The load test's 1.0
    // shown as "50" matches this.
    EXPECT_FLOAT_EQ (p().volumeLevel, 1.5f);
    e().volumeField.setValue (0.0, juce::sendNotification);
    EXPECT_FLOAT_EQ (p().volumeLevel, 0.0f);

    click (e().muteToggle);
    EXPECT_TRUE (e().muteToggle.getToggleState());
    EXPECT_TRUE (p().isMuted);
    click (e().muteToggle);
    EXPECT_FALSE (p().isMuted);
}

//==============================================================================
namespace
{
// Read the colours a button would draw with. The slot tests use them to tell empty, filled and
// armed states apart.
juce::Colour buttonColour (const juce::Button& b) { return b.findColour (juce::TextButton::buttonColourId); }
juce::Colour textColour (const juce::Button& b) { return b.findColour (juce::TextButton::textColourOffId); }
} // namespace

TEST_F (EditorWiring, KeepAndSlotRoundTrip)
{
    auto& slot3 = e().slotButtons[2];

    EXPECT_EQ (buttonColour (e().keepButton), juce::Colour (0x00000000));
    EXPECT_EQ (textColour (e().keepButton), juce::Colour (0xFFFFFFFF));
    for (auto& slot : e().slotButtons)
    {
        EXPECT_EQ (buttonColour (slot), juce::Colour (0x00000000));
        EXPECT_EQ (textColour (slot), juce::Colour (0xFFFFFFFF));
    }

    // Keep only arms the editor and recolours its own button. Nothing is stored until a slot is
    // clicked.
    click (e().keepButton);
    EXPECT_TRUE (e().keepArmed);
    EXPECT_EQ (buttonColour (e().keepButton), juce::Colour (0xB2FFA500));

    p().attackTime = 0.05f;
    p().totalSteps = 48;
    // An armed slot click stores the whole current state, including 48 steps and the attack, into
    // index 2. It then disarms Keep and recolours only that slot, with no history step.
    click (slot3);
    EXPECT_TRUE (p().presetHasData (2));
    EXPECT_FALSE (e().keepArmed);
    EXPECT_EQ (buttonColour (e().keepButton), juce::Colour (0x00000000));
    EXPECT_EQ (buttonColour (slot3), juce::Colour (0xFFFFFFFF));
    EXPECT_EQ (textColour (slot3), juce::Colour (0xFF000000));
    EXPECT_EQ (buttonColour (e().slotButtons[3]), juce::Colour (0x00000000));
    EXPECT_TRUE (p().undoStack.empty()) << "storing is no history step";

    // Change things, then load slot 3 with a second click.
    setPattern (p(), { makeNote (70, 1, 1) });
    p().attackTime = 1.0f;
    p().totalSteps = 32;
    // A click on a filled slot while disarmed loads it. The notes, envelope and loop length
    // return, the controls refresh, and the load counts as one undo step.
    click (slot3);
    EXPECT_EQ (p().notes, mixedPattern());
    EXPECT_FLOAT_EQ (p().attackTime, 0.05f);
    EXPECT_EQ (p().totalSteps, 48);
    EXPECT_EQ (p().undoStack.size(), 1u);
    EXPECT_EQ (e().attackField.getText(), "0.05");
    EXPECT_NEAR (e().attackSlider.getValue(), 0.05, 1e-6);
    EXPECT_EQ (e().loopLengthField.getValue(), 48.0);
    EXPECT_EQ (buttonColour (slot3), juce::Colour (0xFFFFFFFF)) << "loading keeps the colours";

    // Keep toggles off again without storing.
    click (e().keepButton);
    click (e().keepButton);
    EXPECT_FALSE (e().keepArmed);
    click (e().slotButtons[5]);
    EXPECT_FALSE (p().presetHasData (5));
}

TEST_F (EditorWiring, LoadingASlotRefreshesEveryControl)
{
    // Fill slot 8 with unusual settings through the processor.
    p().currentScale = 10;
    p().rootNote = 63;
    p().totalSteps = 80;
    p().waveformType = 3;
    p().attackTime = 1.25f;
    p().decayTime = 0.5f;
    p().sustainLevel = 0.33f;
    p().releaseTime = 2.0f;
    p().pitchShiftSemitones = -7;
    p().volumeLevel = 1.0f;
    p().isMuted = true;
    p().minMidiNote = 45;
    p().maxMidiNote = 81;
    // Stores through the processor directly, so the editor's slot colours and fields know nothing
    // of it. Index 7 is the eighth slot button.
    p().storePreset (7);

    // Back to the defaults in the processor, and the editor reopened on them.
    p().currentScale = 1;
    p().rootNote = 60;
    p().totalSteps = 32;
    p().waveformType = 0;
    p().attackTime = 0.01f;
    p().decayTime = 0.1f;
    p().sustainLevel = 0.7f;
    p().releaseTime = 0.2f;
    p().pitchShiftSemitones = 24;
    p().volumeLevel = 0.4f;
    p().isMuted = false;
    p().minMidiNote = 36;
    p().maxMidiNote = 54;
    // Reopening builds a fresh editor whose controls show the default values, so every assertion
    // below proves the load refreshed them.
    openEditor();

    click (e().slotButtons[7]);

    EXPECT_EQ (e().scaleBox.getText(), "Phrygian");
    EXPECT_EQ (e().keyBox.getText(), "D#");
    EXPECT_EQ (e().loopLengthField.getValue(), 80.0);
    // 80 steps refit as 511 / (20 × 81).
    EXPECT_FLOAT_EQ (e().sequencer.horizontalZoom, 511.0f / (20.0f * 81.0f)) << "the loop-length refresh refits the grid";
    EXPECT_EQ (e().waveformBox.getText(), "Sawtooth");
    EXPECT_EQ (e().attackField.getText(), "1.25");
    EXPECT_NEAR (e().attackSlider.getValue(), 1.25, 1e-6);
    EXPECT_EQ (e().decayField.getText(), "0.50");
    EXPECT_NEAR (e().decaySlider.getValue(), 0.5, 1e-6);
    EXPECT_EQ (e().sustainField.getText(), "0.33");
    EXPECT_NEAR (e().sustainSlider.getValue(), 0.33, 1e-6);
    EXPECT_EQ (e().releaseField.getText(), "2.00");
    EXPECT_NEAR (e().releaseSlider.getValue(), 2.0, 1e-6);
    EXPECT_EQ (e().pitchShiftField.getText(), "-7");
    EXPECT_EQ (e().volumeField.getText(), "50");
    EXPECT_TRUE (e().muteToggle.getToggleState());
    EXPECT_EQ (e().minNoteField.getValue(), 45.0);
    EXPECT_EQ (e().maxNoteField.getValue(), 81.0);

    // The refresh sent nothing back to the processor.
    EXPECT_EQ (p().currentScale, 10);
    EXPECT_EQ (p().rootNote, 63);
    EXPECT_FLOAT_EQ (p().volumeLevel, 1.0f);
    EXPECT_EQ (p().undoStack.size(), 1u);
}

TEST_F (EditorWiring, LoadingASlotScrollsItsNotesIntoView)
{
    e().rowHeightField.setValue (20.0, juce::sendNotification);   // 1460 pixels of grid

    const std::vector<Note> high { makeNote (76, 0, 2), makeNote (72, 4, 2), makeNote (79, 8, 1) };
    setPattern (p(), high);
    p().storePreset (2);
    setPattern (p(), mixedPattern());

    e().gridViewport.setViewPosition (0, 5000);
    // The stored notes lie high in the grid while the view sits at the bottom, so only a scroll on
    // load can bring them into view.
    ASSERT_FALSE (rowsAreInView (e(), high));

    click (e().slotButtons[2]);

    ASSERT_EQ (p().notes, high);
    EXPECT_TRUE (rowsAreInView (e(), high));
    // Loading scrolls vertically only.
    EXPECT_EQ (e().gridViewport.getViewPositionX(), 0);
}

TEST_F (EditorWiring, AnEmptySlotChangesNothingButRefreshes)
{
    // Because the loop length is changed directly, the field still shows the old value until a
    // refresh reads the processor.
    p().totalSteps = 64;   // changed behind the editor's back
    const auto notes = p().notes;
    e().rowHeightField.setValue (20.0, juce::sendNotification);
    e().gridViewport.setViewPosition (0, 5000);
    const auto view = e().gridViewport.getViewPosition();

    // Slot 0 is empty: no notes change, the view does not move and nothing is recorded, yet the
    // loop field still refreshes to 64.
    click (e().slotButtons[0]);

    EXPECT_EQ (e().gridViewport.getViewPosition(), view);
    EXPECT_EQ (p().notes, notes);
    EXPECT_TRUE (p().undoStack.empty());
    EXPECT_EQ (e().loopLengthField.getValue(), 64.0);
    EXPECT_FALSE (p().presetHasData (0));
}

TEST_F (EditorWiring, EditorMouseReleaseEndsAGridSelection)
{
    e().sequencer.isSelecting = true;
    select (3, 9);

    auto source = juce::Desktop::getInstance().getMainMouseSource();
    // The editor itself is both the event's component and its originator, so this checks the
    // editor's own mouseUp and not the grid's.
    const juce::MouseEvent release (source, { 300.0f, 480.0f }, juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                    &e(), &e(), juce::Time::getCurrentTime(), { 300.0f, 480.0f },
                                    juce::Time::getCurrentTime(), 1, false);
    e().mouseUp (release);

    // Releasing ends the drag but keeps the selected range as it was.
    EXPECT_FALSE (e().sequencer.isSelecting);
    EXPECT_EQ (e().sequencer.selectionStart, 3);
    EXPECT_EQ (e().sequencer.selectionEnd, 9);
}

TEST_F (EditorWiring, TimerRepaintsOnlyForSidewaysScrolling)
{
    e().rowHeightField.setValue (20.0, juce::sendNotification);
    // triggerClick posts its click asynchronously, so the two zoom-ins take effect only after the
    // dispatch. They widen the grid past the viewport so a sideways scroll is possible.
    e().zoomInButton.triggerClick();
    e().zoomInButton.triggerClick();
    dispatchPendingMessages();
    ASSERT_GT (e().sequencer.getWidth(), e().gridViewport.getWidth());

    e().gridViewport.setViewPosition (0, 200);
    e().timerCallback();
    // lastViewX records the horizontal view position; a purely vertical scroll leaves it at 0.
    EXPECT_EQ (e().lastViewX, 0) << "vertical scrolling is not watched";

    e().gridViewport.setViewPosition (120, 200);
    e().timerCallback();
    EXPECT_EQ (e().lastViewX, 120);

    // The window's own 50 ms timer notices a sideways scroll by itself.
    e().gridViewport.setViewPosition (60, 200);
    // Runs the message loop for at most 40 × 10 ms, leaving the 50 ms timer many chances to fire.
    // The loop stops as soon as it records 60.
    for (int i = 0; i < 40 && e().lastViewX != 60; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_EQ (e().lastViewX, 60);
}
