/*
 * Tests of the processor's pattern history. Each test drives note-changing operations through
 * `edit` or the processor's own methods, then checks `notes` against snapshots taken beforehand,
 * along with the sizes of `undoStack` and `redoStack`. Together they require that history holds at
 * most 20 entries and that undo and redo swap whole note snapshots. A new operation empties redo,
 * and undo or redo on an empty stack leaves the pattern untouched.
 */
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
class PatternHistoryTest : public ::testing::Test
{
protected:
    // gtest builds a fresh fixture for each test, and clearing the notes makes every test start
    // from an empty pattern.
    void SetUp() override { processor.notes.clear(); }

    // One editing operation that always changes the pattern: adds a note at `step`.
    void edit (int step) { processor.toggleNote (60, step); }

    VelmarinoAudioProcessor processor;
};
} // namespace

TEST_F (PatternHistoryTest, TwentyFiveOperationsThenTwentyFiveUndosGoBackTwentySteps)
{
    std::vector<std::vector<Note>> after;   // after[i]: the pattern after operation i
    after.push_back (processor.notes);
    for (int i = 1; i <= 25; ++i)
    {
        edit (i);
        after.push_back (processor.notes);
        // The cap must hold while the history is being filled, not only once filling is done.
        EXPECT_LE (processor.undoStack.size(), 20u);
    }

    for (int k = 1; k <= 25; ++k)
    {
        processor.undo();
        // With 25 edits and 20 kept entries, undo k restores after[25 - k] up to k = 20, which
        // gives after[5]. Undos 21 to 25 then find nothing to undo, so the pattern stays at
        // after[5].
        const auto expected = k <= 20 ? after[(size_t) (25 - k)] : after[5];
        EXPECT_EQ (processor.notes, expected) << "undo " << k;
        // Undo stays possible until the twentieth undo empties the stack.
        EXPECT_EQ (processor.canUndo(), k < 20) << "undo " << k;
        // Moving entries between the two stacks never grows their total beyond the cap.
        EXPECT_LE (processor.undoStack.size() + processor.redoStack.size(), 20u);
    }
}

TEST_F (PatternHistoryTest, UndoAndRedoAlternateFreely)
{
    std::vector<std::vector<Note>> after { processor.notes };
    for (int i = 1; i <= 3; ++i)
    {
        edit (i);
        after.push_back (processor.notes);
    }

    processor.undo();
    processor.undo();
    EXPECT_EQ (processor.notes, after[1]);
    processor.redo();
    EXPECT_EQ (processor.notes, after[2]);
    processor.undo();
    EXPECT_EQ (processor.notes, after[1]);
    processor.redo();
    processor.redo();
    EXPECT_EQ (processor.notes, after[3]);
    EXPECT_FALSE (processor.canRedo());

    processor.redo();   // nothing left to redo
    EXPECT_EQ (processor.notes, after[3]);
    // After undo, undo, redo, undo, redo, redo, all three entries are back on the undo stack, and
    // the refused redo added none.
    EXPECT_EQ (processor.undoStack.size(), 3u);
}

TEST_F (PatternHistoryTest, NewOperationClearsRedo)
{
    edit (1);
    edit (2);
    processor.undo();
    ASSERT_TRUE (processor.canRedo());

    processor.clearAllNotes();
    EXPECT_FALSE (processor.canRedo());

    // Redo must be a no-op here because the clear emptied the redo stack.
    const auto cleared = processor.notes;
    processor.redo();
    EXPECT_EQ (processor.notes, cleared);
}

TEST_F (PatternHistoryTest, EmptyHistoryUndoAndRedoDoNothing)
{
    processor.notes = { { 60, 0, 1, 100.0f } };
    const auto before = processor.notes;
    processor.undo();
    processor.redo();
    EXPECT_EQ (processor.notes, before);
    EXPECT_FALSE (processor.canUndo());
    EXPECT_FALSE (processor.canRedo());
}

TEST_F (PatternHistoryTest, UndoAfterDoublingKeepsTheLoopLength)
{
    processor.totalSteps = 32;
    processor.notes = { { 60, 3, 2, 100.0f } };
    const auto before = processor.notes;

    processor.doubleLoop();
    ASSERT_EQ (processor.notes.size(), 2u);

    processor.undo();
    EXPECT_EQ (processor.notes, before);
    // Undo restores the notes but leaves the doubled loop length of 64 in place.
    EXPECT_EQ (processor.totalSteps, 64);
}

TEST_F (PatternHistoryTest, EveryOperationThatChangesNotesMakesExactlyOneEntry)
{
    using Operation = std::function<void (VelmarinoAudioProcessor&)>;
    // `entries` is the number of undo entries the operation must push onto an emptied stack: 0 for
    // calls the history must not record.
    struct Case { const char* what; Operation operation; size_t entries; };
    const std::vector<Case> cases {
        { "New", [] (auto& p) { p.generateRandomNotes (-1, -1, 4, -1, false); }, 1 },
        { "Add", [] (auto& p) { p.addRandomNotes (0, 7, 4, 101, true); }, 1 },
        { "bass note", [] (auto& p) { p.generateBassLine (VelmarinoAudioProcessor::BassTemplate::bassNote, -1, -1); }, 1 },
        { "Randomize Pitches", [] (auto& p) { p.randomizePitches (-1, -1); }, 1 },
        { "R-pitch", [] (auto& p) { p.randomizeBassPitches (-1, -1); }, 1 },
        { "timing", [] (auto& p) { p.randomizeTiming (-1, -1); }, 1 },
        { "Timing", [] (auto& p) { p.randomizeBassTiming (-1, -1); }, 1 },
        { "thin", [] (auto& p) { p.thinNotes (-1, -1); }, 1 },
        { ">", [] (auto& p) { p.shiftNotes (1); }, 1 },
        { "Duplicate", [] (auto& p) { p.duplicateSelection (0, 7, 8); }, 1 },
        { "Duplicate without selection", [] (auto& p) { p.duplicateSelection (-1, -1, 8); }, 0 },
        { "x2", [] (auto& p) { p.doubleLoop(); }, 1 },
        { "Clear main", [] (auto& p) { p.clearMainNotes (-1, -1); }, 1 },
        { "Clear bass", [] (auto& p) { p.clearBassNotes (-1, -1); }, 1 },
        { "clear all", [] (auto& p) { p.clearAllNotes(); }, 1 },
        { "key", [] (auto& p) { p.setRootNote (65); }, 1 },
        { "scale", [] (auto& p) { p.setCurrentScale (15); }, 1 },
        { "loop length", [] (auto& p) { p.setTotalSteps (16); }, 0 },
        { "pitch range", [] (auto& p) { p.setMinMidiNote (40); p.setMaxMidiNote (50); }, 0 },
        { "store", [] (auto& p) { p.storePreset (0); }, 0 },
    };

    for (const auto& c : cases)
    {
        // State is reset for each case so that one case's changes and entries cannot leak into the
        // next.
        processor.notes = { { 60, 0, 2, 100.0f }, { 61, 20, 1, 100.0f }, { 20, 4, 1, 100.0f } };
        processor.totalSteps = 32;
        processor.currentScale = 1;
        processor.rootNote = 60;
        processor.undoStack.clear();
        const auto before = processor.notes;

        c.operation (processor);

        EXPECT_EQ (processor.undoStack.size(), c.entries) << c.what;
        // The single entry must be the pattern exactly as it was before the operation ran.
        if (c.entries == 1)
            EXPECT_EQ (processor.undoStack.back(), before) << c.what;
    }
}
