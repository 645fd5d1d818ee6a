// The step grid from the keyboard and for screen readers: a cell cursor that
// the arrow keys move, keys that add, remove, lengthen and move the note under
// it and set the step selection, and words for each of them.
//
//   arrows               move the cursor by a step or a semitone
//   Page Up / Page Down  move the cursor by an octave
//   Home / End           the loop's first / last step
//   Enter or Space       add a one-step note at the cursor, or remove the note under it
//   Shift + Left/Right   shorten / lengthen the note under the cursor by a step
//   Ctrl + arrows        move the note under the cursor by a step or a semitone
//   [ and ]              start / end the step selection at the cursor
//   Escape               clear the selection
//
// Every other key (Ctrl+Z, Ctrl+Shift+Z, D, Delete, Backspace, Tab) goes on
// to the window.

#include "widgets/SequencerComponent.h"

#include "operations/PlayedNotes.h"

#include <algorithm>

namespace
{
const char* const keyNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

juce::String stepsText (int steps)
{
    return juce::String (steps) + (steps == 1 ? " step" : " steps");
}

juce::String pitchName (int pitch)
{
    return juce::MidiMessage::getMidiNoteName (pitch, true, true, 3);
}
} // namespace

//==============================================================================
juce::String SequencerComponent::describePattern() const
{
    const auto noteCount = (int) processor.notes.size();
    const auto key = keyNames[((processor.rootNote % 12) + 12) % 12];

    return stepsText (processor.totalSteps) + ", " + juce::String (noteCount) + (noteCount == 1 ? " note, " : " notes, ")
         + key + " " + VelmarinoAudioProcessor::getScaleName (processor.currentScale);
}

int SequencerComponent::getNoteAtCursor() const
{
    const auto& notes = processor.notes;

    for (auto i = (int) notes.size() - 1; i >= 0; --i)
    {
        const auto& n = notes[(size_t) i];

        if (n.midiNote == cursorPitch && n.startStep <= cursorStep
            && (juce::int64) cursorStep < (juce::int64) n.startStep + n.durationSteps)
            return i;
    }

    return -1;
}

juce::String SequencerComponent::describeCursor() const
{
    auto text = "step " + juce::String (cursorStep + 1) + ", " + pitchName (cursorPitch);
    const auto index = getNoteAtCursor();

    if (index < 0)
        return text + ", empty";

    const auto& note = processor.notes[(size_t) index];
    text << (note.startStep == cursorStep ? ", note, " : ", note from step " + juce::String (note.startStep + 1) + ", ")
         << stepsText (note.durationSteps);

    // As the grid draws it: what a later note of the pitch silences.
    const auto sounding = soundingLengths (processor.notes)[(size_t) index];

    if (sounding == 0)
        text << ", silent";
    else if (sounding < note.durationSteps)
        text << ", sounds " << stepsText (sounding);

    return text;
}

void SequencerComponent::announce (const juce::String& text)
{
    if (onAnnouncement)
        onAnnouncement (text);
    else
        juce::AccessibilityHandler::postAnnouncement (text, juce::AccessibilityHandler::AnnouncementPriority::medium);
}

//==============================================================================
void SequencerComponent::focusGained (FocusChangeType cause)
{
    showsKeyboardCursor = cause != focusChangedByMouseClick;
    repaint();
}

void SequencerComponent::focusLost (FocusChangeType)
{
    repaint();
}

void SequencerComponent::moveCursorTo (int step, int pitch)
{
    cursorStep = juce::jlimit (0, juce::jmax (0, processor.totalSteps - 1), step);
    cursorPitch = juce::jlimit ((int) bottomPitch, (int) topPitch, pitch);
    scrollCursorIntoView();
    repaint();
}

juce::Rectangle<int> SequencerComponent::getCursorCell() const
{
    return juce::Rectangle<float> ((float) keyboardWidth + (float) cursorStep * getStepWidth(),
                                   (float) (topPitch - cursorPitch) * getRowHeight(),
                                   getStepWidth(), getRowHeight())
        .getSmallestIntegerContainer();
}

void SequencerComponent::scrollCursorIntoView()
{
    auto* viewport = findParentComponentOfClass<juce::Viewport>();

    if (viewport == nullptr)
        return;

    const auto cell = getCursorCell();
    const auto view = viewport->getViewArea();
    auto x = view.getX(), y = view.getY();

    // The keyboard strip stays in view at the left; the cell beside it.
    if (cell.getX() - keyboardWidth < x)
        x = cell.getX() - keyboardWidth;
    else if (cell.getRight() > view.getRight())
        x = cell.getRight() - view.getWidth();

    if (cell.getY() < y)
        y = cell.getY();
    else if (cell.getBottom() > view.getBottom())
        y = cell.getBottom() - view.getHeight();

    viewport->setViewPosition (juce::jmax (0, x), juce::jmax (0, y));
}

bool SequencerComponent::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const auto code = key.getKeyCode();
    const auto plain = ! mods.isAnyModifierKeyDown();

    const auto handled = [this]
    {
        showsKeyboardCursor = true;
        repaint();
        return true;
    };

    // Before the modifier checks: on some keyboards the brackets need AltGr.
    if (setSelectionFromCursor (key))
        return handled();

    if (mods.isCommandDown() || mods.isShiftDown())
    {
        if (! mods.isAltDown() && editNoteAtCursor (key))
            return handled();

        return false;
    }

    if (! plain)
        return false;

    struct Move { int keyCode, steps, semitones; };
    const Move moves[] = {
        { juce::KeyPress::leftKey, -1, 0 },   { juce::KeyPress::rightKey, 1, 0 },
        { juce::KeyPress::upKey, 0, 1 },      { juce::KeyPress::downKey, 0, -1 },
        { juce::KeyPress::pageUpKey, 0, 12 }, { juce::KeyPress::pageDownKey, 0, -12 },
    };

    for (const auto& move : moves)
    {
        if (code == move.keyCode)
        {
            moveCursorTo (cursorStep + move.steps, cursorPitch + move.semitones);
            announce (describeCursor());
            return handled();
        }
    }

    if (code == juce::KeyPress::homeKey || code == juce::KeyPress::endKey)
    {
        moveCursorTo (code == juce::KeyPress::homeKey ? 0 : processor.totalSteps - 1, cursorPitch);
        announce (describeCursor());
        return handled();
    }

    if (code == juce::KeyPress::returnKey || code == juce::KeyPress::spaceKey)
    {
        moveCursorTo (cursorStep, cursorPitch);   // the loop may have become shorter
        const auto index = getNoteAtCursor();
        const auto where = pitchName (cursorPitch) + " at step " + juce::String (cursorStep + 1);

        if (index >= 0)
        {
            processor.removeNote (index);
            announce ("removed " + where);
        }
        else
        {
            processor.toggleNote (cursorPitch, cursorStep);
            announce ("added " + where);
        }

        return handled();
    }

    return false;
}

bool SequencerComponent::editNoteAtCursor (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    const auto mods = key.getModifiers();
    const auto isArrow = code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey
                      || code == juce::KeyPress::upKey || code == juce::KeyPress::downKey;

    // Shift with an arrow up or down, and Ctrl with Shift, keep their other
    // meanings (Ctrl+Shift+Z is redo).
    if (! isArrow || (mods.isCommandDown() && mods.isShiftDown()))
        return false;

    if (mods.isShiftDown() && (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey))
        return false;

    const auto index = getNoteAtCursor();

    if (index < 0)
    {
        announce (describeCursor() + ": no note to change");
        return true;
    }

    const auto before = processor.notes[(size_t) index];

    if (mods.isShiftDown())
    {
        const auto change = code == juce::KeyPress::rightKey ? 1 : -1;
        processor.pushUndo();
        processor.setNoteLength (index, before.durationSteps + change);
    }
    else
    {
        const auto steps = code == juce::KeyPress::rightKey ? 1 : code == juce::KeyPress::leftKey ? -1 : 0;
        const auto semitones = code == juce::KeyPress::upKey ? 1 : code == juce::KeyPress::downKey ? -1 : 0;
        processor.pushUndo();
        processor.moveNote (index, before.startStep + steps, before.midiNote + semitones);
    }

    // The cursor stays on the same cell of the note.
    const auto& after = processor.notes[(size_t) index];
    moveCursorTo (cursorStep + after.startStep - before.startStep, after.midiNote);
    announce (pitchName (after.midiNote) + " at step " + juce::String (after.startStep + 1) + ", "
              + stepsText (after.durationSteps));
    return true;
}

bool SequencerComponent::setSelectionFromCursor (const juce::KeyPress& key)
{
    const auto character = key.getTextCharacter();

    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! key.getModifiers().isAnyModifierKeyDown())
    {
        if (! hasSelection())
            return false;   // nothing to clear: the window (or host) may use Escape

        selectionStart = selectionEnd = -1;
        announce ("selection cleared");
        return true;
    }

    if (character != '[' && character != ']')
        return false;

    if (character == '[' || selectionStart < 0)
        selectionStart = cursorStep;
    if (character == ']' || selectionEnd < 0)
        selectionEnd = cursorStep;

    const auto lo = std::min (selectionStart, selectionEnd);
    const auto hi = std::max (selectionStart, selectionEnd);
    announce ("selection steps " + juce::String (lo + 1) + " to " + juce::String (hi + 1));
    return true;
}

//==============================================================================
std::unique_ptr<juce::AccessibilityHandler> SequencerComponent::createAccessibilityHandler()
{
    // The pattern's summary is the grid's value and its description, so that
    // a screen reader says it when the grid takes the focus.
    struct PatternSummary : juce::AccessibilityTextValueInterface
    {
        explicit PatternSummary (SequencerComponent& g) : grid (g) {}

        bool isReadOnly() const override { return true; }
        juce::String getCurrentValueAsString() const override { return grid.describePattern(); }
        void setValueAsString (const juce::String&) override {}

        SequencerComponent& grid;
    };

    struct GridHandler : juce::AccessibilityHandler
    {
        explicit GridHandler (SequencerComponent& g)
            : juce::AccessibilityHandler (g, juce::AccessibilityRole::group, juce::AccessibilityActions{},
                                          Interfaces { std::make_unique<PatternSummary> (g) }),
              grid (g)
        {
        }

        juce::String getDescription() const override { return grid.describePattern(); }
        juce::String getHelp() const override
        {
            return "Arrow keys move the cell cursor, Enter adds or removes a note.";
        }

        SequencerComponent& grid;
    };

    return std::make_unique<GridHandler> (*this);
}
