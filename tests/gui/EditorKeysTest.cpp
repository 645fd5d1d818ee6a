// The editor's keyboard shortcuts: which keys it uses, what they do to the
// processor's pattern and history, and which keys it leaves to others.

#include "EditorTestSupport.h"

using namespace editor_test;

namespace
{
// Flags are combined with | to build KeyPress modifiers such as Ctrl+Shift.
const auto ctrl = juce::ModifierKeys::ctrlModifier;
const auto shift = juce::ModifierKeys::shiftModifier;
const auto alt = juce::ModifierKeys::altModifier;

std::vector<Note> keyPattern()
{
    // Main notes at 1, 4 (two steps), 8 and 12; a bass note at 5.
    return { makeNote (60, 1, 1), makeNote (62, 4, 2), makeNote (20, 5, 1), makeNote (64, 8, 1), makeNote (65, 12, 1) };
}

// The history the test puts on the processor's stacks before the key is pressed.
enum class History
{
    none,        // no history to start from
    oneUndo,     // one earlier pattern on the undo stack
    oneRedo      // one later pattern on the redo stack
};

// A selection end of -1 means no end is set. used is the expected return of keyPressed; the
// expected notes and stack sizes are the state after the key.
struct KeyCase
{
    const char* what;
    juce::KeyPress key;
    History history;
    int selStart, selEnd;
    bool used;
    std::vector<Note> expectedNotes;
    size_t expectedUndo, expectedRedo;
};

// Patterns distinct from keyPattern, so an undo or redo that takes effect shows up in p.notes.
const std::vector<Note> earlier { makeNote (70, 0, 1) };
const std::vector<Note> later { makeNote (71, 3, 1) };

// Extra notes go at the end, and EXPECT_EQ compares vectors in order, so the cases expect the
// editor to append new notes after the existing ones.
std::vector<Note> with (std::vector<Note> notes, std::initializer_list<Note> extra)
{
    notes.insert (notes.end(), extra);
    return notes;
}

std::vector<KeyCase> keyCases()
{
    const auto p = keyPattern();
    // Worked cases: the selection 6..3 covers steps 3 to 6, so the main note 62 at step 4 is
    // copied four steps later to step 8, while the bass note 20 at step 5 is not copied. The
    // selection 0..1 copies 60 from step 1 to step 3. Delete over 4..9 removes the main notes 62@4
    // and 64@8 and keeps the bass note 20@5.
    return {
        { "Ctrl+Z undoes", juce::KeyPress ('z', ctrl, 0), History::oneUndo, -1, -1, true, earlier, 0, 1 },
        { "Ctrl+Z with a capital letter", juce::KeyPress ('Z', ctrl, 0), History::oneUndo, -1, -1, true, earlier, 0, 1 },
        { "Ctrl+Z on an empty history is still used", juce::KeyPress ('z', ctrl, 0), History::none, -1, -1, true, p, 0, 0 },
        { "Ctrl+Shift+Z redoes", juce::KeyPress ('z', ctrl | shift, 0), History::oneRedo, -1, -1, true, later, 1, 0 },
        { "Ctrl+Shift+Z without redo is still used", juce::KeyPress ('Z', ctrl | shift, 0), History::oneUndo, -1, -1, true, p, 1, 0 },
        { "D duplicates the selection 6..3", juce::KeyPress ('d'), History::none, 6, 3, true,
          with (p, { makeNote (62, 8, 2) }), 1, 0 },
        { "capital D with Shift", juce::KeyPress ('D', shift, 0), History::none, 3, 6, true,
          with (p, { makeNote (62, 8, 2) }), 1, 0 },
        { "Ctrl+D counts too", juce::KeyPress ('d', ctrl, 0), History::none, 0, 1, true,
          with (p, { makeNote (60, 3, 1) }), 1, 0 },
        { "D without a selection is used and does nothing", juce::KeyPress ('d'), History::none, -1, -1, true, p, 0, 0 },
        { "D with half a selection does nothing", juce::KeyPress ('d'), History::none, 4, -1, true, p, 0, 0 },
        { "Delete with the selection 4..9 clears its main notes", juce::KeyPress (juce::KeyPress::deleteKey), History::none,
          4, 9, true, { makeNote (60, 1, 1), makeNote (20, 5, 1), makeNote (65, 12, 1) }, 1, 0 },
        { "Backspace with a reversed selection", juce::KeyPress (juce::KeyPress::backspaceKey), History::none, 9, 4, true,
          { makeNote (60, 1, 1), makeNote (20, 5, 1), makeNote (65, 12, 1) }, 1, 0 },
        { "Delete without a selection clears everything", juce::KeyPress (juce::KeyPress::deleteKey), History::none, -1, -1,
          true, {}, 1, 0 },
        { "Backspace without a selection clears everything", juce::KeyPress (juce::KeyPress::backspaceKey), History::none,
          -1, -1, true, {}, 1, 0 },
        { "Shift+Delete is not used", juce::KeyPress (juce::KeyPress::deleteKey, shift, 0), History::none, -1, -1, false, p, 0, 0 },
        { "Ctrl+Backspace is not used", juce::KeyPress (juce::KeyPress::backspaceKey, ctrl, 0), History::none, -1, -1, false, p, 0, 0 },
        { "Alt+Delete is not used", juce::KeyPress (juce::KeyPress::deleteKey, alt, 0), History::none, 4, 9, false, p, 0, 0 },
        { "Z alone is not used", juce::KeyPress ('z'), History::oneUndo, -1, -1, false, p, 1, 0 },
        { "Alt+Z is not used", juce::KeyPress ('z', alt, 0), History::oneUndo, -1, -1, false, p, 1, 0 },
        { "Ctrl+Alt+Z is not used", juce::KeyPress ('z', ctrl | alt, 0), History::oneUndo, -1, -1, false, p, 1, 0 },
        { "Space is not used", juce::KeyPress (juce::KeyPress::spaceKey), History::none, -1, -1, false, p, 0, 0 },
        { "E is not used", juce::KeyPress ('e'), History::none, 1, 2, false, p, 0, 0 },
    };
}
} // namespace

// Parameterised by an index into keyCases(), which is rebuilt on each call and must keep the same
// order.
class EditorKeys : public EditorFixture, public ::testing::WithParamInterface<size_t>
{
};

TEST_P (EditorKeys, ShortcutTable)
{
    const auto c = keyCases()[GetParam()];
    auto& p = *processor;
    setPattern (p, keyPattern());

    // The stacks are filled directly, bypassing the editor, so each starts with exactly one entry
    // or none.
    if (c.history == History::oneUndo)
        p.undoStack.push_back (earlier);
    if (c.history == History::oneRedo)
        p.redoStack.push_back (later);

    auto& e = openEditor();
    // The selection is set after the editor opens, so the key sees exactly the case's selection.
    e.sequencer.selectionStart = c.selStart;
    e.sequencer.selectionEnd = c.selEnd;

    // Besides the return value and the resulting pattern and stacks, every case requires the
    // selection to be left untouched.
    EXPECT_EQ (e.keyPressed (c.key), c.used) << c.what;
    EXPECT_EQ (p.notes, c.expectedNotes) << c.what;
    EXPECT_EQ (p.undoStack.size(), c.expectedUndo) << c.what;
    EXPECT_EQ (p.redoStack.size(), c.expectedRedo) << c.what;
    EXPECT_EQ (e.sequencer.selectionStart, c.selStart) << c.what;
    EXPECT_EQ (e.sequencer.selectionEnd, c.selEnd) << c.what;
}

// One test per case, named from its description through caseName.
INSTANTIATE_TEST_SUITE_P (Keys, EditorKeys, ::testing::Range<size_t> (0, keyCases().size()),
                          [] (const auto& info) { return caseName (info.param, keyCases()[info.param].what); });

// Delete pushes one undo entry. Ctrl+Z restores the pattern and Ctrl+Shift+Z clears it again. The
// first of the last two Ctrl+Z presses restores the pattern; the second, on an empty stack, still
// reports the key as used and changes nothing.
TEST_F (EditorFixture, UndoAndRedoKeysWalkTheHistory)
{
    auto& p = *processor;
    setPattern (p, keyPattern());
    auto& e = openEditor();
    const auto ctrlZ = juce::KeyPress ('z', ctrl, 0);
    const auto ctrlShiftZ = juce::KeyPress ('z', ctrl | shift, 0);

    e.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey));
    ASSERT_TRUE (p.notes.empty());

    EXPECT_TRUE (e.keyPressed (ctrlZ));
    EXPECT_EQ (p.notes, keyPattern());
    EXPECT_TRUE (e.keyPressed (ctrlShiftZ));
    EXPECT_TRUE (p.notes.empty());
    EXPECT_TRUE (e.keyPressed (ctrlZ));
    EXPECT_TRUE (e.keyPressed (ctrlZ));
    EXPECT_EQ (p.notes, keyPattern());
    EXPECT_TRUE (p.undoStack.empty());
}

// Keys are sent to the host window's peer rather than to the editor itself. Focus is grabbed and
// pending messages are dispatched before any key is sent, so the focus change has been processed.
// The window is taken off the desktop at the end.
TEST_F (EditorFixture, KeyFromTheHostWindowReachesTheEditorOnceItHasFocus)
{
    auto& p = *processor;
    setPattern (p, keyPattern());
    auto& e = openEditor();

    // As in a host: the editor sits inside the wrapper's window component.
    juce::Component hostWindow;
    putOnDesktop (hostWindow, e);
    e.grabKeyboardFocus();
    dispatchPendingMessages();
    ASSERT_NE (hostWindow.getPeer(), nullptr);

    EXPECT_TRUE (hostWindow.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_TRUE (p.notes.empty());
    EXPECT_TRUE (hostWindow.getPeer()->handleKeyPress (juce::KeyPress ('z', ctrl, 0)));
    EXPECT_EQ (p.notes, keyPattern());

    takeOffDesktop (hostWindow, &e);
}
