// The step grid, driven with real mouse events and painted into images.

#include "support/MouseEvents.h"
#include "operations/PlayedNotes.h"
#include "processor/PluginProcessor.h"
#include "widgets/SequencerComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
using mouse::leftButton;
using mouse::shiftLeft;
using mouse::rightButton;

// Builds a mouse event at grid-local pixel coordinates by forwarding to mouse::at. It defaults to
// a single left-button click, so most tests only pass a position.
juce::MouseEvent mouseAt (juce::Component& target, int x, int y, juce::ModifierKeys mods = mouse::leftButton, int clicks = 1)
{
    return mouse::at (target, x, y, mods, clicks);
}

// Each colour channel within a small tolerance (antialiasing and premultiplied
// rounding).
::testing::AssertionResult coloursMatch (juce::Colour actual, juce::Colour expected, int tolerance = 3)
{
    // Compares one channel as an inclusive absolute difference: with the default tolerance of 3,
    // 200 against 203 passes and 200 against 204 fails.
    const auto near = [tolerance] (int a, int b) { return std::abs (a - b) <= tolerance; };

    // All four channels must be within the tolerance, alpha included, so a pixel left transparent
    // never matches an opaque expectation.
    if (near (actual.getRed(), expected.getRed()) && near (actual.getGreen(), expected.getGreen())
        && near (actual.getBlue(), expected.getBlue()) && near (actual.getAlpha(), expected.getAlpha()))
        return ::testing::AssertionSuccess();

    // On failure both colours are printed with alpha, so a mismatch shows which channel drifted.
    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (true)
                                         << " expected " << expected.toDisplayString (true);
}

// A coarse threshold test rather than an exact colour. It still recognises the play cursor after
// its yellow has been blended over darker pixels beneath it.
bool isYellowish (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() < 90; }

// The opaque colour an empty grid cell is expected to paint. Most expected colours below are built
// by overlaying a translucent colour onto it.
const juce::Colour gridBackground { 0xFF1F1F1F };

// Each test gets one processor and one grid bound to it. The members are built in declaration
// order, so the GUI initialiser exists before either, and the processor exists before the grid
// that takes a reference to it.
class SequencerTest : public ::testing::Test
{
protected:
    // Brings every test to a known state: no notes, no undo history, scale index 0 (chromatic, as
    // the keyboard test relies on) and both zooms at 1. The stepX and rowY arithmetic holds only
    // at zoom 1.
    void SetUp() override
    {
        processor.notes.clear();
        processor.undoStack.clear();
        // Publishes the emptied note list so that painting and hit tests start from an empty
        // pattern.
        processor.publishPattern();
        processor.currentScale = 0;
        grid.setHorizontalZoom (1.0f);
        grid.setVerticalZoom (1.0f);
    }

    // Zoom 1: steps and rows are 20 pixels, step s begins at x = 50 + 20 s and
    // pitch p's row at y = 20 (84 - p).
    static int stepX (int step) { return 50 + 20 * step; }
    // Pitch 84 is the top row at y 0. Pitch 60 begins at y 480 and pitch 12, the lowest of the 73
    // rows, at y 1440, which gives the 1460-pixel height expected at zoom 1.
    static int rowY (int pitch) { return 20 * (84 - pitch); }

    // Appends a note whose fourth field is 100 and republishes the pattern. It returns the new
    // note's index, which is what getNoteAt and the index fields report.
    int addNote (int pitch, int start, int length)
    {
        processor.notes.push_back ({ pitch, start, length, 100.0f });
        processor.publishPattern();
        return (int) processor.notes.size() - 1;
    }

    // These helpers call the grid's handlers directly and bypass the window system's dispatch.
    // They therefore skip its click counting and hover handling.
    void press (int x, int y, juce::ModifierKeys mods = leftButton) { grid.mouseDown (mouseAt (grid, x, y, mods)); }
    void dragTo (int x, int y, juce::ModifierKeys mods = leftButton) { grid.mouseDrag (mouseAt (grid, x, y, mods)); }
    // A release carries no button modifiers, because the button is already up when the event is
    // delivered.
    void release (int x, int y) { grid.mouseUp (mouseAt (grid, x, y, juce::ModifierKeys())); }
    // A click count of 2 is what marks the event as a double click to the handler.
    void doubleClick (int x, int y) { grid.mouseDoubleClick (mouseAt (grid, x, y, leftButton, 2)); }

    // Paints into a fresh, cleared ARGB image of the grid's current size. Calling paint directly
    // means only the clip of the image bounds applies.
    juce::Image paintGrid()
    {
        juce::Image image (juce::Image::ARGB, grid.getWidth(), grid.getHeight(), true);
        juce::Graphics g (image);
        grid.paint (g);
        return image;
    }

    // Must be the first member, so it is constructed before and destroyed after the processor and
    // the grid.
    juce::ScopedJuceInitialiser_GUI gui;
    VelmarinoAudioProcessor processor;
    // Sizes itself from the processor, so the processor member must stay declared above it.
    SequencerComponent grid { processor };
};
} // namespace

//==============================================================================
TEST_F (SequencerTest, GeometryFollowsZoomAndAvailableHeight)
{
    // An available height of 0 means no height limit. Step width and row height then follow the
    // zoom alone.
    struct Case
    {
        float hZoom, vZoom;
        int available, totalSteps;
        float stepWidth, rowHeight;
        int width, height;
    };

    // The cases agree with these rules: step width is 20 × hZoom; row height is the smaller of 20
    // × vZoom and available / 73, lifted to at least 7; width is 50 + stepWidth × totalSteps;
    // height is 73 rows rounded up. For example, hZoom 0.8 with 17 steps gives 16 × 17 = 272 plus
    // the 50-pixel keyboard, and 73 × 7 = 511.
    const Case cases[] = {
        { 1.0f, 1.0f, 0, 32, 20.0f, 20.0f, 50 + 640, 1460 },
        { 1.0f, 1.0f, 730, 32, 20.0f, 10.0f, 50 + 640, 730 },
        { 1.0f, 1.0f, 300, 32, 20.0f, 7.0f, 50 + 640, 511 },     // 300 / 73 = 4.1 is lifted to 7
        { 1.0f, 0.25f, 730, 32, 20.0f, 7.0f, 50 + 640, 511 },    // 20 x 0.25 = 5, lifted to 7
        { 0.8f, 1.0f, 0, 128, 16.0f, 20.0f, 50 + 2048, 1460 },
        { 4.0f, 4.0f, 0, 128, 80.0f, 80.0f, 50 + 10240, 5840 },
        // 1000 / 73 in float is a hair above 13.69863, so 73 rows need 1001 pixels.
        { 1.0f, 4.0f, 1000, 16, 20.0f, 1000.0f / 73.0f, 50 + 320, 1001 },
        { 0.8f, 0.35f, 730, 17, 16.0f, 7.0f, 50 + 272, 511 },
    };

    // The loop length and available height are set before the zoom setters. The getWidth and
    // getHeight checks show that the setters are what resize the component to its required size.
    for (const auto& c : cases)
    {
        // Labels each failure with the case's zooms and available height, since all cases share
        // one test body.
        SCOPED_TRACE (juce::String (c.hZoom) + " " + juce::String (c.vZoom) + " " + juce::String (c.available));
        processor.totalSteps = c.totalSteps;
        grid.availableHeight = c.available;
        grid.setHorizontalZoom (c.hZoom);
        grid.setVerticalZoom (c.vZoom);

        EXPECT_FLOAT_EQ (grid.getStepWidth(), c.stepWidth);
        EXPECT_FLOAT_EQ (grid.getRowHeight(), c.rowHeight);
        EXPECT_EQ (grid.getRequiredWidth(), c.width);
        EXPECT_EQ (grid.getRequiredHeight(), c.height);
        EXPECT_EQ (grid.getWidth(), c.width);
        EXPECT_EQ (grid.getHeight(), c.height);
    }
}

TEST_F (SequencerTest, ZoomSettersClampAndKeepPosition)
{
    // Places the component at a non-zero position so the loop can check that zooming only resizes
    // it and never moves it.
    grid.setTopLeftPosition (7, 9);

    // Pairs of requested and stored zoom values: both axes are clamped to the range 0.25 to 4. For
    // example, 10 becomes 4, 0.1 and -3 become 0.25, and 1.5 is kept.
    const std::pair<float, float> cases[] = { { 10.0f, 4.0f }, { 0.1f, 0.25f }, { 0.25f, 0.25f },
                                              { 4.0f, 4.0f }, { 1.5f, 1.5f }, { -3.0f, 0.25f } };

    for (const auto& [requested, stored] : cases)
    {
        grid.setHorizontalZoom (requested);
        grid.setVerticalZoom (requested);
        EXPECT_FLOAT_EQ (grid.horizontalZoom, stored) << requested;
        EXPECT_FLOAT_EQ (grid.verticalZoom, stored) << requested;
        EXPECT_EQ (grid.getPosition(), juce::Point<int> (7, 9));
    }
}

TEST_F (SequencerTest, StepAtXIsClampedToTheLoop)
{
    // x 0 to 49 is the keyboard strip, which gives -1. A step spans 20 pixels, so 69 is still step
    // 0 and 70 is step 1. Any x past the loop end gives the last step, 31.
    const std::pair<int, int> cases[] = { { 0, -1 }, { 49, -1 }, { 50, 0 }, { 69, 0 }, { 70, 1 },
                                          { stepX (31) + 19, 31 }, { stepX (40), 31 } };

    for (const auto& [x, step] : cases)
        EXPECT_EQ (grid.getStepAtX (x), step) << x;
}

TEST_F (SequencerTest, HitTestCoversTheBarIncludingItsRightEdge)
{
    addNote (70, 0, 1);
    // stepX(2) = 90, and three 20-pixel steps end at 150. The bar's rows span y 480 to 499.
    const auto target = addNote (60, 2, 3);   // x 90..150, y 480..499
    addNote (90, 2, 3);                       // above the top row: never reachable
    addNote (11, 2, 3);                       // below the bottom row

    // Both horizontal edges, 90 and 150, count as inside the bar, while 89 and 151 do not. The
    // last case hits note 0 at step 0, just right of the keyboard.
    const struct { int x, y, expected; } cases[] = {
        { 90, 485, target },  { 150, 485, target }, { 89, 485, -1 }, { 151, 485, -1 },
        { 120, 480, target }, { 120, 499, target }, { 120, 479, -1 }, { 120, 500, -1 },
        { 30, 485, -1 },      { 120, -1, -1 },      { 120, 1460, -1 }, { 52, rowY (70) + 3, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (grid.getNoteAt (c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST_F (SequencerTest, PressZonesHandleAndBody)
{
    addNote (60, 2, 3);   // right edge at x = 150

    // The resize handle spans x 145 to 150, the bar's last six pixels, and x 144 already moves the
    // note. A press on a note never starts a step selection.
    const struct { int x; bool resizing, moving; } cases[] = {
        { 150, true, false }, { 145, true, false }, { 144, false, true }, { 90, false, true },
    };

    for (const auto& c : cases)
    {
        press (c.x, rowY (60) + 10);
        EXPECT_EQ (grid.isResizing, c.resizing) << c.x;
        EXPECT_EQ (grid.isMoving, c.moving) << c.x;
        EXPECT_FALSE (grid.isSelecting);
        release (c.x, rowY (60) + 10);
        EXPECT_FALSE (grid.isResizing || grid.isMoving);
    }

    // A note 5 pixels wide is all handle.
    grid.setHorizontalZoom (0.25f);
    // At zoom 0.25 a step is 5 pixels, so the one-step note spans x 60 to 65, inside the handle
    // zone.
    processor.notes = { { 60, 2, 1, 100.0f } };   // x 60..65
    press (60, rowY (60) + 10);
    EXPECT_TRUE (grid.isResizing);
    // The pressed note's index is kept for the rest of the drag.
    EXPECT_EQ (grid.resizeNoteIndex, 0);
}

//==============================================================================
TEST_F (SequencerTest, DoubleClickAddsThenRemovesANote)
{
    // A cell 5 pixels into step 3, in the row of pitch 60.
    const auto x = stepX (3) + 5, y = rowY (60) + 5;

    // A double click on an empty cell adds a one-step note there and records one undo entry.
    doubleClick (x, y);
    ASSERT_EQ (processor.notes.size(), 1u);
    EXPECT_EQ (processor.notes[0], (Note { 60, 3, 1, 100.0f }));
    EXPECT_EQ (processor.undoStack.size(), 1u);

    // The same cell, now holding a note that starts there, removes it. The removal is also
    // recorded, giving two undo entries.
    doubleClick (x, y);
    EXPECT_TRUE (processor.notes.empty());
    EXPECT_EQ (processor.undoStack.size(), 2u);

    // In the middle of a longer note: a second, overlapping note.
    addNote (60, 2, 4);
    // Step 4 lies inside the note spanning steps 2 to 5. The note is appended after the existing
    // one, at index 1, and the longer note is kept.
    doubleClick (stepX (4) + 5, y);
    ASSERT_EQ (processor.notes.size(), 2u);
    EXPECT_EQ (processor.notes[1], (Note { 60, 4, 1, 100.0f }));

    // The keyboard strip and points below the grid are ignored.
    doubleClick (20, y);
    // y equal to the height is one pixel below the lowest row.
    doubleClick (x, grid.getHeight());
    EXPECT_EQ (processor.notes.size(), 2u);
    // Ignored double clicks record nothing. The three entries are the add, the removal and the
    // overlapping add; addNote itself does not touch the undo stack.
    EXPECT_EQ (processor.undoStack.size(), 3u);
}

TEST_F (SequencerTest, DoubleClickThroughTheWindowSystemTogglesANote)
{
    // The framework's own dispatch: press, release, press (double click), release.
    grid.addToDesktop (0);
    // Adding the component to the desktop gives it a native peer. Events then pass through JUCE's
    // own mouse dispatch, which counts clicks by their timing.
    grid.setVisible (true);
    auto* peer = grid.getPeer();
    ASSERT_NE (peer, nullptr);

    const juce::Point<float> cell ((float) stepX (5) + 4.0f, (float) rowY (48) + 4.0f);
    // Time stamps advance 20 ms per event, so the two presses of a pair fall well within the
    // double-click interval.
    auto time = juce::Time::currentTimeMillis();
    const auto send = [&] (juce::ModifierKeys mods)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, cell, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
        time += 20;
    };

    for (int round = 0; round < 2; ++round)
    {
        // Each round sends a button-less move, then press, release, press, release. The second
        // press arrives as a double click.
        send ({});
        send (leftButton);
        send ({});
        send (leftButton);
        send ({});
        // The one-second gap keeps the next round's first press from being counted as a third
        // click of this round.
        time += 1000;   // far apart from the next pair

        // The first round adds the note and the second removes it again.
        EXPECT_EQ (processor.notes.size(), round == 0 ? 1u : 0u);
        // The first click's one-step selection was cleared by the second press.
        EXPECT_EQ (grid.selectionStart, -1);
        EXPECT_EQ (grid.selectionEnd, -1);
    }

    grid.removeFromDesktop();
}

TEST_F (SequencerTest, HandleDragLengthensInWholeStepsAndStopsAtTheLoopEnd)
{
    addNote (60, 2, 3);   // left 90, right 150
    const auto y = rowY (60) + 10;
    const auto before = processor.notes;

    // x 148 lies in the handle zone (145 to 150), so the press starts a resize rather than a move.
    press (148, y);
    ASSERT_TRUE (grid.isResizing);

    // The length comes from rounding (x - 90) / 20, the distance from the note's left edge in
    // steps. It is kept between 1 and totalSteps - startStep. For example, x 95 is 0.25 steps,
    // which rounds to 0 and is lifted to 1; x 5000 is capped at 32 - 2 = 30.
    const std::pair<int, int> drags[] = {
        { 90 + 5 * 20 + 9, 5 },    // 5.45 steps
        { 90 + 5 * 20 + 10, 6 },   // 5.5 rounds away from zero
        { 95, 1 },                 // 0.25 step
        { 60, 1 },                 // left of the start
        { 5000, 30 },              // past the loop end: 32 - 2
        { 90 + 4 * 20, 4 },
    };

    for (const auto& [x, length] : drags)
    {
        dragTo (x, y);
        // Only the length changes; the start and the pitch stay put throughout the drag.
        EXPECT_EQ (processor.notes[0].durationSteps, length) << x;
        EXPECT_EQ (processor.notes[0].startStep, 2);
        EXPECT_EQ (processor.notes[0].midiNote, 60);
    }

    release (90 + 4 * 20, y);
    EXPECT_FALSE (grid.isResizing);
    EXPECT_EQ (grid.resizeNoteIndex, -1);

    // One history entry for the whole drag, holding the pattern before it.
    ASSERT_EQ (processor.undoStack.size(), 1u);
    // The single entry equals the copy taken before the press, not an intermediate state of the
    // drag.
    EXPECT_EQ (processor.undoStack.back(), before);
}

TEST_F (SequencerTest, MoveDragClampsToTheNotesRegisterAndTheGrid)
{
    struct Case
    {
        const char* what;
        Note note;
        int minNote, maxNote, totalSteps;
        int dxSteps, dyRows;
        int expectedStart, expectedPitch;
    };

    // A note inside minMidiNote to maxMidiNote is kept within that range, and never above pitch
    // 84, the top row. A note below the range is kept within 12 to 31. The start is kept between 0
    // and totalSteps - durationSteps; a note longer than the loop stays at step 0.
    const Case cases[] = {
        { "bass note dragged up stops at 31", { 24, 4, 2, 100.0f }, 36, 54, 32, 0, 20, 4, 31 },
        { "bass note dragged down stops at 12", { 14, 4, 2, 100.0f }, 36, 54, 32, 0, -10, 4, 12 },
        { "main note below the range stops at its minimum", { 40, 0, 1, 100.0f }, 36, 54, 32, 0, -10, 0, 36 },
        { "main note above the range stops at its maximum", { 40, 0, 1, 100.0f }, 36, 54, 32, 0, 30, 0, 54 },
        { "main note stops at the top row", { 70, 0, 1, 100.0f }, 36, 100, 32, 0, 30, 0, 84 },
        { "four-step note to the last step", { 48, 0, 4, 100.0f }, 36, 54, 32, 31, 0, 28, 48 },
        { "far right", { 48, 0, 4, 100.0f }, 36, 54, 32, 200, 0, 28, 48 },
        { "far left", { 48, 6, 2, 100.0f }, 36, 54, 32, -20, 0, 0, 48 },
        { "plain move", { 48, 6, 2, 100.0f }, 36, 54, 32, 3, 2, 9, 50 },
        { "note longer than the loop", { 48, 0, 40, 100.0f }, 36, 54, 32, 5, 0, 0, 48 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from one note and an empty history, so exactly one undo entry per move
        // can be checked.
        processor.notes = { c.note };
        processor.undoStack.clear();
        processor.minMidiNote = c.minNote;
        processor.maxMidiNote = c.maxNote;
        processor.totalSteps = c.totalSteps;
        // Restores zoom 1 so the 20-pixel arithmetic for press and drag positions holds.
        grid.setHorizontalZoom (1.0f);

        // The press lands 3 pixels into the start step, far from the handle, so it starts a move.
        const auto x = stepX (c.note.startStep) + 3, y = rowY (c.note.midiNote) + 10;
        press (x, y);
        ASSERT_TRUE (grid.isMoving);

        // Several drag events on the way; each one is measured from the press.
        dragTo (x + 7, y - 3);
        // The extra +4 pixels in x and -6 pixels in y are 0.2 of a step and 0.3 of a row, which
        // round away. The drag therefore lands on exactly dxSteps steps and dyRows rows. Upward
        // drags (smaller y) raise the pitch.
        dragTo (x + c.dxSteps * 20 + 4, y - c.dyRows * 20 - 6);
        release (x + c.dxSteps * 20 + 4, y - c.dyRows * 20 - 6);

        EXPECT_EQ (processor.notes[0].startStep, c.expectedStart);
        EXPECT_EQ (processor.notes[0].midiNote, c.expectedPitch);
        EXPECT_EQ (processor.notes[0].durationSteps, c.note.durationSteps);
        // A whole move, with its several drag events, records one undo entry.
        EXPECT_EQ (processor.undoStack.size(), 1u);
        EXPECT_FALSE (grid.isMoving);
        EXPECT_EQ (grid.moveNoteIndex, -1);
    }
}

TEST_F (SequencerTest, DragsWhoseNoteVanishedDoNothing)
{
    addNote (60, 2, 3);
    press (148, rowY (60) + 10);
    // Clearing the notes between press and drag leaves the resize's stored index pointing at
    // nothing. The drag must then leave the empty list untouched.
    processor.notes.clear();
    dragTo (300, rowY (60) + 10);
    EXPECT_TRUE (processor.notes.empty());
    release (300, rowY (60) + 10);

    addNote (60, 2, 3);
    // x 100 is in the body, away from the handle, so this press starts a move rather than a
    // resize.
    press (100, rowY (60) + 10);
    processor.notes.clear();
    dragTo (300, rowY (40));
    EXPECT_TRUE (processor.notes.empty());
    EXPECT_EQ (grid.selectionStart, -1);   // the move is served, not a selection
}

TEST_F (SequencerTest, ShiftOrRightClickOnANoteSelectsInsteadOfMoving)
{
    // Bar at steps 2 to 4 of pitch 60; x 110 is inside step 3.
    addNote (60, 2, 3);

    for (const auto mods : { shiftLeft, rightButton })
    {
        // Clears any selection left from the previous modifier, so the press is measured from a
        // clean state.
        grid.selectionStart = grid.selectionEnd = -1;
        press (110, rowY (60) + 10, mods);
        EXPECT_TRUE (grid.isSelecting);
        EXPECT_FALSE (grid.isMoving);
        EXPECT_FALSE (grid.isResizing);
        EXPECT_EQ (grid.selectionStart, 3);
        EXPECT_EQ (grid.selectionEnd, 3);
        // Dragging with the same modifiers moves the selection's end to step 6, while the note
        // stays at step 2.
        dragTo (stepX (6) + 1, rowY (60) + 10, mods);
        release (stepX (6) + 1, rowY (60) + 10);
        EXPECT_EQ (grid.selectionEnd, 6);
        EXPECT_EQ (processor.notes[0].startStep, 2);
    }

    // Selecting steps changes no notes, so neither modifier leaves history.
    EXPECT_TRUE (processor.undoStack.empty());
}

TEST_F (SequencerTest, ClickWithASelectionClearsItAndTheFollowingDragSelectsNothing)
{
    const auto y = rowY (70);
    // Row 70 holds no note, so a plain press here starts a step selection.
    press (stepX (2) + 3, y);
    dragTo (stepX (5) + 3, y);
    release (stepX (5) + 3, y);
    EXPECT_EQ (grid.selectionStart, 2);
    EXPECT_EQ (grid.selectionEnd, 5);
    EXPECT_FALSE (grid.isSelecting);

    // With a selection present, a plain press only clears it and starts nothing.
    press (stepX (9), y);
    EXPECT_EQ (grid.selectionStart, -1);
    EXPECT_EQ (grid.selectionEnd, -1);
    EXPECT_FALSE (grid.isSelecting);

    // The drag after that clearing press selects nothing.
    dragTo (stepX (12), y);
    release (stepX (12), y);
    EXPECT_EQ (grid.selectionStart, -1);
    EXPECT_EQ (grid.selectionEnd, -1);

    // The next plain click starts a new one.
    press (stepX (4), y);
    // The selection starts at the pressed step, here 4.
    EXPECT_TRUE (grid.isSelecting);
    EXPECT_EQ (grid.selectionStart, 4);
}

TEST_F (SequencerTest, RightToLeftSelectionIsOrderedOnRelease)
{
    const auto y = rowY (70);
    // The press inside step 10 fixes the selection's start; the later drags move only its end.
    press (stepX (10) + 3, y);
    dragTo (stepX (6), y);
    dragTo (stepX (3), y);
    EXPECT_EQ (grid.selectionStart, 10);   // unordered while the drag runs
    EXPECT_EQ (grid.selectionEnd, 3);

    dragTo (10, y);                         // over the keyboard strip: ignored
    EXPECT_EQ (grid.selectionEnd, 3);
    dragTo (stepX (60), y);                 // past the loop end: the last step
    EXPECT_EQ (grid.selectionEnd, 31);
    dragTo (stepX (3), y);

    // On release the two ends are swapped into order, giving 3 to 10, and selecting ends.
    release (stepX (3), y);
    EXPECT_EQ (grid.selectionStart, 3);
    EXPECT_EQ (grid.selectionEnd, 10);
    EXPECT_FALSE (grid.isSelecting);
}

TEST_F (SequencerTest, PressesOutsideTheGridAreIgnored)
{
    addNote (60, 0, 2);
    // x 49 is the last keyboard pixel, next to the note at steps 0 and 1. y -1 and y equal to the
    // height lie above and below the rows. None of these presses selects, moves, resizes or
    // records history.
    press (49, rowY (60) + 5);
    press (60, -1);
    press (60, grid.getHeight());
    EXPECT_FALSE (grid.isSelecting || grid.isMoving || grid.isResizing);
    EXPECT_EQ (grid.selectionStart, -1);
    EXPECT_TRUE (processor.undoStack.empty());
}

//==============================================================================
TEST_F (SequencerTest, PaintsNotesByState)
{
    addNote (60, 2, 3);   // fill x 90..148, y 480..498
    // Expected fills are built by overlaying each translucent colour onto the background, the same
    // blend painting produces over an opaque cell.
    const auto plainFill = gridBackground.overlaidWith (juce::Colour (0xB200FFFF));

    auto image = paintGrid();
    EXPECT_TRUE (coloursMatch (image.getPixelAt (100, 490), plainFill));
    // The bar's left edge pixel and the handle near its right end each carry their own overlay on
    // top of the plain fill.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (90, 490), plainFill.overlaidWith (juce::Colour (0xE6FFFFFF))));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (147, 490), plainFill.overlaidWith (juce::Colour (0x80FFFFFF))));
    // x 155 is past the bar's right end (150), where the empty background shows.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (155, 490), gridBackground));   // past the bar

    // Selected: the selection tint under the orange fill.
    grid.selectionStart = 4;
    grid.selectionEnd = 8;
    // x 135 is in step 4, the note's last step, which lies inside the selection of steps 4 to 8.
    image = paintGrid();
    const auto selectedFill = gridBackground.overlaidWith (juce::Colour (0x330000FF)).overlaidWith (juce::Colour (0xCCFFA500));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (135, 490), selectedFill));
    // y 310 lies in an empty row, where a selected step shows only the tint.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (stepX (6) + 5, 310), gridBackground.overlaidWith (juce::Colour (0x330000FF))));

    // Being lengthened: yellow and no handle.
    grid.selectionStart = grid.selectionEnd = -1;
    // A press in the handle zone enters the resize state; painting during it switches the bar's
    // colour.
    press (148, 490);
    ASSERT_TRUE (grid.isResizing);
    image = paintGrid();
    const auto lengthenedFill = gridBackground.overlaidWith (juce::Colour (0xE6FFFF00));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (100, 490), lengthenedFill));
    // The handle pixel at 147 now shows the same fill as the body, because no handle is drawn.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (147, 490), lengthenedFill));
}

TEST_F (SequencerTest, FilledBarsAreExactlyTheNotesAsPlayed)
{
    // Each case puts notes on one row. The silent note's first three fields mark a stretch that
    // must stay unfilled; its fourth field is not read.
    const struct
    {
        const char* what;
        std::vector<Note> notes;
        Note silent;   // a stretch (pitch, first step, steps) that must show as an outline only
    } cases[] = {
        { "a later start cuts an earlier note short", { { 60, 0, 8, 100.0f }, { 60, 3, 2, 100.0f } }, { 60, 5, 3, 0.0f } },
        { "of notes on one step only the last listed sounds", { { 62, 4, 4, 100.0f }, { 62, 4, 2, 100.0f } }, { 62, 6, 2, 0.0f } },
        { "an earlier-listed note cuts a later-listed one", { { 64, 6, 1, 100.0f }, { 64, 2, 8, 100.0f } }, { 64, 7, 3, 0.0f } },
        { "three notes on one step, the last the shortest", { { 66, 10, 6, 100.0f }, { 66, 10, 4, 100.0f }, { 66, 10, 1, 100.0f } },
          { 66, 11, 5, 0.0f } },
    };

    // Replaces the notes and republishes before painting, so each image reflects exactly the given
    // list.
    const auto paintWith = [this] (std::vector<Note> notes)
    {
        processor.notes = std::move (notes);
        processor.publishPattern();
        return paintGrid();
    };

    // The baseline image of an empty pattern, against which filled cells are recognised.
    const auto empty = paintWith ({});

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // notesAsPlayed gives the pattern as it sounds. Painting the listed notes must fill
        // exactly what painting those played notes fills.
        const auto played = notesAsPlayed (c.notes);
        const auto asPlayed = paintWith (played);
        const auto shown = paintWith (c.notes);
        const auto pitch = c.notes.front().midiNote;

        // Every cell of the row: filled exactly where a played note is, with
        // the pixels of the played note itself.
        int filledCells = 0;
        // Samples the centre of every step's cell in the case's row.
        for (int step = 0; step < processor.totalSteps; ++step)
        {
            const auto x = stepX (step) + 10, y = rowY (pitch) + 10;
            EXPECT_EQ (shown.getPixelAt (x, y), asPlayed.getPixelAt (x, y)) << "step " << step;
            // A cell counts as filled where the played-notes image differs from the empty one.
            filledCells += asPlayed.getPixelAt (x, y) != empty.getPixelAt (x, y) ? 1 : 0;
        }

        int playedSteps = 0;
        for (const auto& n : played)
            playedSteps += n.durationSteps;
        // The filled cells must equal the sum of the played durations. The played notes of one row
        // therefore cover each step at most once.
        EXPECT_EQ (filledCells, playedSteps);

        // The silent stretch is not filled but shows its outline along the top.
        for (int step = c.silent.startStep; step < c.silent.startStep + c.silent.durationSteps; ++step)
        {
            // Inside the silent stretch the cell centre matches the empty grid: no fill at all.
            EXPECT_EQ (shown.getPixelAt (stepX (step) + 10, rowY (pitch) + 10), empty.getPixelAt (stepX (step) + 10, rowY (pitch) + 10))
                << "step " << step;
            // The row's top pixel inside the stretch is bright, which shows the unsounded note's
            // outline.
            EXPECT_GT (shown.getPixelAt (stepX (step) + 10, rowY (pitch)).getBrightness(), 0.4f) << "step " << step;
        }
    }
}

TEST_F (SequencerTest, PaintsBandsScaleTintAndKeys)
{
    // Pitch range 36 to 54 for the band checks below.
    processor.minMidiNote = 36;
    processor.maxMidiNote = 54;
    const auto x = stepX (5) + 10;

    auto image = paintGrid();
    // Pitch 45 and the top of pitch 54's row carry the range's band colour, and pitch 55, just
    // above the range, has none.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (x, rowY (45) + 10), gridBackground.overlaidWith (juce::Colour (0xE6323232))));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (x, rowY (54) + 2), gridBackground.overlaidWith (juce::Colour (0xE6323232))));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (x, rowY (55) + 10), gridBackground));
    // Pitch 20 carries a second band colour, and pitch 32 has none.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (x, rowY (20) + 10), gridBackground.overlaidWith (juce::Colour (0xE62D3D4A))));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (x, rowY (32) + 10), gridBackground));

    // Chromatic: every key is in the scale, no tint in the grid.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (45, rowY (60) + 10), juce::Colour (0xFF00FFFF)));
    // In row 61 the left part of the key strip is black, while x 45, right of it, shows the
    // in-scale key colour.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (10, rowY (61) + 5), juce::Colours::black));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (45, rowY (61) + 5), juce::Colour (0xFF00FFFF)));
    // Near the bottom of row 61 the strip at x 10 is white.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (10, rowY (61) + 18), juce::Colours::white));   // lowest fifth

    // The C key carries its octave label ("C3") in dark ink at its left.
    const auto inkedPixels = [&] (int pitch)
    {
        // Counts pixels whose green channel falls below 200 in the key's interior, x 2 to 29. A
        // cyan key keeps green high, so only label ink is counted.
        int count = 0;
        for (int px = 2; px < 30; ++px)
            for (int py = rowY (pitch) + 2; py < rowY (pitch) + 18; ++py)
                count += image.getPixelAt (px, py).getGreen() < 200 ? 1 : 0;   // the key itself is cyan
        return count;
    };
    // The C key (pitch 60) shows label ink, while a D key shows none.
    EXPECT_GT (inkedPixels (60), 10);
    EXPECT_EQ (inkedPixels (62), 0);   // D keys carry no label

    // D major: C is out of the scale, D is in; in-scale rows are tinted.
    processor.currentScale = 1;
    // Scale index 1 with root 62 gives the D major checks that follow.
    processor.rootNote = 62;
    image = paintGrid();
    EXPECT_TRUE (coloursMatch (image.getPixelAt (45, rowY (60) + 10), juce::Colours::white));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (45, rowY (62) + 10), juce::Colour (0xFF00FFFF)));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (45, rowY (61) + 5), juce::Colour (0xFF00FFFF)));   // C# is in D major
    EXPECT_TRUE (coloursMatch (image.getPixelAt (45, rowY (63) + 5), juce::Colours::white));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (x, rowY (70) + 10), gridBackground));                      // A#: out
    // Pitch 69 is in D major, so its grid row gets the in-scale tint, unlike pitch 70.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (x, rowY (69) + 10), gridBackground.overlaidWith (juce::Colour (0x14FF4444))));

    // C major: C is in again.
    processor.rootNote = 60;
    image = paintGrid();
    EXPECT_TRUE (coloursMatch (image.getPixelAt (45, rowY (60) + 10), juce::Colour (0xFF00FFFF)));
}

TEST_F (SequencerTest, PaintsLinesAndSkipsNotesOutsideTheRows)
{
    // Pitch 90 lies above the top row and pitch 11 below the bottom row. Neither has a row to
    // paint in.
    addNote (90, 0, 8);
    addNote (11, 0, 8);
    processor.currentStepPosition = 30.5;   // keeps the cursor away from the checked lines

    const auto image = paintGrid();
    const auto y = rowY (70) + 10;
    // Vertical lines: steps 0 and 16 get the same strong line, step 4 an opaque one and step 5 the
    // faintest.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (stepX (0), y), gridBackground.overlaidWith (juce::Colour (0xB2FFFFFF))));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (stepX (4), y), juce::Colour (0xFF555555)));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (stepX (5), y), gridBackground.overlaidWith (juce::Colour (0x4C555555))));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (stepX (16), y), gridBackground.overlaidWith (juce::Colour (0xB2FFFFFF))));
    // The horizontal line along row 70's top edge, sampled between two vertical lines.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (stepX (5) + 7, rowY (70)), gridBackground.overlaidWith (juce::Colour (0x80555555))));

    // Nothing of the out-of-range notes shows in the top or bottom row.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (stepX (2) + 5, 5), gridBackground));
    // The bottom row, pitch 12, shows only its band tint and no part of the note at pitch 11.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (stepX (2) + 5, grid.getHeight() - 5), gridBackground.overlaidWith (juce::Colour (0xE62D3D4A))));
    // Skipping notes when painting leaves the pattern itself unchanged.
    EXPECT_EQ (processor.notes.size(), 2u);
}

TEST_F (SequencerTest, PaintsThePlayCursorAtThePublishedPosition)
{
    processor.currentStepPosition = 8.0;   // a quarter of the 32-step loop: x = 50 + 160
    const auto image = paintGrid();

    // The cursor is centred at x 210 and 2.5 pixels wide, so it covers 209 and 210 but not 205 or
    // 214. It spans the full height down to the last pixel row.
    EXPECT_TRUE (isYellowish (image.getPixelAt (209, 310)));
    EXPECT_TRUE (isYellowish (image.getPixelAt (210, 310)));
    EXPECT_FALSE (isYellowish (image.getPixelAt (214, 310)));
    EXPECT_FALSE (isYellowish (image.getPixelAt (205, 310)));
    EXPECT_TRUE (isYellowish (image.getPixelAt (209, grid.getHeight() - 1)));
}

// The cursor is filled as a rectangle, not stroked: its pixels must still be
// those of a 2.5-pixel line stroked over the grid, also where a clip (the
// viewport's edge, a repainted strip) or the grid's own edge cuts through it.
TEST_F (SequencerTest, PlayCursorShowsTheSamePixelsAsAStrokedLine)
{
    // Scale 1 adds row tints beneath the cursor. The notes at steps 12 to 14 and 31 put bars under
    // positions 13.37 and 31.99.
    processor.currentScale = 1;
    addNote (60, 12, 3);
    addNote (60, 31, 1);

    // Sets the published position and runs one timer tick. A tick is what moves the painted
    // cursor, as the clock test below shows.
    const auto showCursorAt = [this] (double position)
    {
        processor.currentStepPosition = position;
        grid.timerCallback();
    };

    // Narrows the clip before drawing, as a partial repaint or a viewport edge would.
    const auto paintWithin = [this] (juce::Image& image, juce::Rectangle<int> clip, std::function<void (juce::Graphics&)> draw)
    {
        juce::Graphics g (image);
        g.reduceClipRegion (clip);
        draw (g);
    };

    struct Case { double position; int clipLeft, clipRight; };   // the clip's edges, relative to the cursor's x
    // The clips include narrow ones of one pixel or less. Position 0.0 sits at the keyboard's
    // edge, and 31.99 puts the line at the grid's right edge, where part of it falls outside the
    // component.
    const Case cases[] = { { 8.0, -6, 6 }, { 13.37, -6, 6 }, { 13.37, -6, 1 }, { 13.37, -1, 6 }, { 13.37, 0, 1 },
                           { 0.0, -6, 6 }, { 31.99, -6, 6 }, { 31.99, -6, 0 } };

    for (const auto& c : cases)
    {
        const auto gridWidth = grid.getWidth() - SequencerComponent::keyboardWidth;
        // For example, position 8.0 gives 50 + round(0.25 × 640) = 210.
        const auto cursorX = SequencerComponent::keyboardWidth + (int) std::round (c.position / 32.0 * gridWidth);
        // Intersecting with the local bounds keeps clips near the right edge inside the component,
        // which can leave the clip empty.
        const auto clip = juce::Rectangle<int>::leftTopRightBottom (cursorX + c.clipLeft, 0, cursorX + c.clipRight, grid.getHeight())
                              .getIntersection (grid.getLocalBounds());
        SCOPED_TRACE ("position " + juce::String (c.position) + ", clip " + clip.toString());

        // The grid with its cursor far away: what lies under the cursor.
        showCursorAt (std::fmod (c.position + 16.0, 32.0));
        // The cursor is painted half a loop away, at position + 16 modulo 32 (31.99 becomes
        // 15.99), so these columns show what lies beneath it.
        const auto under = paintGrid();

        // Both images start from the cursorless picture. One is repainted by the grid inside the
        // clip, the other gets a reference line stroked in the cursor colour.
        auto shown = under.createCopy();
        showCursorAt (c.position);
        paintWithin (shown, clip, [this] (juce::Graphics& g) { grid.paint (g); });

        auto stroked = under.createCopy();
        paintWithin (stroked, clip, [&] (juce::Graphics& g)
        {
            g.setColour (juce::Colour (0xE6FFFF00));
            g.drawLine ((float) cursorX, 0.0f, (float) cursorX, (float) grid.getHeight(), 2.5f);
        });

        // Only the eight columns around the cursor, cursorX - 4 to cursorX + 3, are compared, over
        // the full height.
        int mismatches = 0;
        for (int y = 0; y < shown.getHeight(); ++y)
            for (int x = std::max (0, cursorX - 4); x < std::min (shown.getWidth(), cursorX + 4); ++x)
                if (shown.getPixelAt (x, y) != stroked.getPixelAt (x, y))
                    ++mismatches;

        EXPECT_EQ (mismatches, 0);
        // jlimit picks the column nearest the cursor that still lies in the clip; that pixel must
        // be yellow unless the clip is empty.
        EXPECT_TRUE (clip.isEmpty() || isYellowish (shown.getPixelAt (juce::jlimit (clip.getX(), clip.getRight() - 1, cursorX), 300)));
    }
}

// On a scaled display (a window at 200 %) every line is drawn at the window's
// resolution: the grid must not show an enlarged copy of an unscaled picture,
// whose one-pixel lines would spread over their neighbours.
TEST_F (SequencerTest, ScaledPaintIsDrawnAtTheWindowsResolution)
{
    addNote (70, 4, 2);
    // The picture at scale 1 gives the reference colours of a line pixel and a row pixel.
    const auto unscaled = paintGrid();

    // Twice the size with a 2× transform, as a window at 200 % paints.
    juce::Image scaled (juce::Image::ARGB, 2 * grid.getWidth(), 2 * grid.getHeight(), true);
    {
        juce::Graphics g (scaled);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        grid.paint (g);
    }

    // Inside step 12, across the line between the rows of pitches 61 and 60.
    const auto x = stepX (12) + 10;
    const auto lineY = rowY (60);
    const auto rowColour = unscaled.getPixelAt (x, lineY + 10);
    // The line pixel must differ from the row's colour, or the checks below could not tell a
    // spread line from a thin one.
    ASSERT_NE (unscaled.getPixelAt (x, lineY), rowColour);

    // The one-pixel line at lineY must cover exactly the two scaled rows 2 × lineY and 2 × lineY +
    // 1. The rows just outside keep the row colour, so nothing spreads.
    EXPECT_EQ (scaled.getPixelAt (2 * x, 2 * lineY - 1), rowColour);
    EXPECT_EQ (scaled.getPixelAt (2 * x, 2 * lineY), unscaled.getPixelAt (x, lineY));
    EXPECT_EQ (scaled.getPixelAt (2 * x, 2 * lineY + 1), unscaled.getPixelAt (x, lineY));
    EXPECT_EQ (scaled.getPixelAt (2 * x, 2 * lineY + 2), rowColour);
}

// The grid keeps a picture of itself for the play cursor's repaints: after
// any change, by whatever path, a paint must show what a grid opened on the
// changed state shows.
TEST_F (SequencerTest, PaintAfterAChangeShowsWhatANewGridShows)
{
    // The changes below apply one after another to this pattern; none is undone before the next.
    // The "notes written directly" step edits the note that the first change added at index 2.
    addNote (60, 2, 2);
    addNote (40, 9, 3);

    struct Change { const char* what; std::function<void()> apply; };
    const Change changes[] = {
        { "note added", [this] { addNote (64, 3, 2); } },
        { "note moved", [this] { processor.moveNote (0, 7, 66); } },
        { "note lengthened", [this] { processor.setNoteLength (1, 5); } },
        { "notes written directly", [this] { processor.notes[2].startStep = 12; } },
        { "scale", [this] { processor.currentScale = 3; } },
        { "key", [this] { processor.rootNote = 5; } },
        { "pitch range", [this] { processor.minMidiNote = 50; processor.maxMidiNote = 62; } },
        { "loop length", [this] { processor.totalSteps = 16; processor.publishPattern();
                                  grid.setSize (grid.getRequiredWidth(), grid.getRequiredHeight()); } },
        { "selection", [this] { grid.selectionStart = 2; grid.selectionEnd = 5; } },
        { "horizontal zoom", [this] { grid.setHorizontalZoom (1.5f); } },
        { "vertical zoom", [this] { grid.setVerticalZoom (0.6f); } },
        { "available height", [this] { grid.availableHeight = 600; grid.setSize (grid.getRequiredWidth(), grid.getRequiredHeight()); } },
    };

    // A first paint before any change, so the grid already holds its kept picture when the changes
    // begin.
    paintGrid();

    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.what);
        change.apply();
        const auto shown = paintGrid();

        // A new grid on the same processor, given the same height limit, zooms, size and
        // selection. Its paint is what the changed grid must match pixel for pixel.
        SequencerComponent fresh (processor);
        fresh.availableHeight = grid.availableHeight;
        fresh.setHorizontalZoom (grid.horizontalZoom);
        fresh.setVerticalZoom (grid.verticalZoom);
        fresh.setSize (grid.getWidth(), grid.getHeight());
        fresh.selectionStart = grid.selectionStart;
        fresh.selectionEnd = grid.selectionEnd;

        juce::Image expected (juce::Image::ARGB, fresh.getWidth(), fresh.getHeight(), true);
        {
            juce::Graphics g (expected);
            fresh.paint (g);
        }

        // The sizes must agree before pixels are compared; otherwise the loops would index past
        // the smaller image.
        ASSERT_EQ (shown.getBounds(), expected.getBounds());
        int mismatches = 0;
        for (int y = 0; y < shown.getHeight(); ++y)
            for (int x = 0; x < shown.getWidth(); ++x)
                if (shown.getPixelAt (x, y) != expected.getPixelAt (x, y))
                    ++mismatches;

        EXPECT_EQ (mismatches, 0);
    }
}

TEST_F (SequencerTest, ClippedPaintingMatchesTheFullPaintInsideTheClip)
{
    processor.currentScale = 1;
    // A fixed seed makes the 300 notes the same in every run. Pitches fall in 12 to 84, starts in
    // 0 to 31 and lengths in 1 to 6, so some notes run past the loop end.
    juce::Random random (42);
    for (int i = 0; i < 300; ++i)
        addNote (12 + random.nextInt (73), random.nextInt (32), 1 + random.nextInt (6));
    // A reversed, unordered selection and a cursor at step 13 put both into the painted picture.
    grid.selectionStart = 9;
    grid.selectionEnd = 3;
    processor.currentStepPosition = 13.0;

    // Zooms below 1, at 1 and above 1 change where the clip edges fall relative to the cells.
    for (const auto zoom : { 1.0f, 0.35f, 2.7f })
    {
        grid.setHorizontalZoom (zoom);
        grid.setVerticalZoom (zoom);
        const auto full = paintGrid();

        const juce::Rectangle<int> clips[] = { { 0, 0, 120, 90 }, { 37, 211, 300, 157 }, { 333, 481, 97, 333 },
                                               { grid.getWidth() - 80, grid.getHeight() - 70, 80, 70 } };

        for (auto clip : clips)
        {
            clip = clip.getIntersection (grid.getLocalBounds());   // a viewport never shows more
            SCOPED_TRACE (clip.toString() + " zoom " + juce::String (zoom));
            juce::Image part (juce::Image::ARGB, clip.getWidth(), clip.getHeight(), true);
            {
                juce::Graphics g (part);
                // After setOrigin the clip's top-left maps to the image's (0, 0). The following
                // reduceClipRegion is therefore given in the grid's own coordinates.
                g.setOrigin (-clip.getPosition());
                g.reduceClipRegion (clip);
                grid.paint (g);
            }

            int mismatches = 0;
            // Each pixel of the partial image is compared with the full paint at the same grid
            // position.
            for (int y = 0; y < clip.getHeight(); ++y)
                for (int x = 0; x < clip.getWidth(); ++x)
                    if (part.getPixelAt (x, y) != full.getPixelAt (clip.getX() + x, clip.getY() + y))
                        ++mismatches;

            EXPECT_EQ (mismatches, 0);
        }
    }
}

//==============================================================================
TEST_F (SequencerTest, PlayCursorGlidesBelow100MsThenStands)
{
    double now = 1000.0;
    // The grid reads the time from this injected clock, so the test controls the milliseconds
    // directly.
    grid.clock = [&now] { return now; };

    // Sets the time and the published position together, then returns the cursor position the grid
    // would show.
    const auto shownAt = [&] (double time, double published)
    {
        now = time;
        processor.currentStepPosition = published;
        return grid.updatePlayCursorPosition();
    };

    // With no earlier sample the published position is shown as it is.
    EXPECT_DOUBLE_EQ (shownAt (1000.0, 4.0), 4.0);    // first sample
    EXPECT_DOUBLE_EQ (shownAt (1100.0, 6.0), 6.0);    // 0.02 steps per ms
    // The rate comes from the last change, 4 to 6 in 100 ms, or 0.02 steps per ms. Fifty ms later
    // with no new position the cursor shows 6 + 0.02 × 50 = 7.
    EXPECT_DOUBLE_EQ (shownAt (1150.0, 6.0), 7.0);
    EXPECT_DOUBLE_EQ (shownAt (1199.0, 6.0), 6.0 + 0.02 * 99.0);
    // Once 100 ms have passed since the last change, the cursor stops extrapolating and shows the
    // published position.
    EXPECT_DOUBLE_EQ (shownAt (1200.0, 6.0), 6.0);    // 100 ms without change: stands
    EXPECT_DOUBLE_EQ (shownAt (1400.0, 6.0), 6.0);
    EXPECT_DOUBLE_EQ (shownAt (1400.0, 6.5), 6.5);    // a new position is shown as it is
    // With no time elapsed since the last shown value, a new published position is not taken yet.
    EXPECT_DOUBLE_EQ (shownAt (1400.0, 7.0), 6.5);    // no time has passed: the last position

    // Across the loop end the glide wraps (0.04 steps per ms).
    EXPECT_DOUBLE_EQ (shownAt (1500.0, 27.0), 27.0);
    EXPECT_DOUBLE_EQ (shownAt (1600.0, 31.0), 31.0);
    // 27 to 31 in 100 ms gives 0.04 steps per ms. Fifty ms later this is 31 + 2 = 33, which wraps
    // past the 32-step loop to 1.
    EXPECT_NEAR (shownAt (1650.0, 31.0), 1.0, 1e-9);

    // Gliding backwards below zero wraps to the loop's end (-0.305 steps per ms).
    EXPECT_DOUBLE_EQ (shownAt (1700.0, 0.5), 0.5);
    // The rate is measured from the last change, 31 at 1600 to 0.5 at 1700, giving -0.305 per ms;
    // the unchanged 1650 sample does not count. Ten ms later this is 0.5 - 3.05 = -2.55, which
    // wraps to 29.45.
    EXPECT_NEAR (shownAt (1710.0, 0.5), 0.5 - 3.05 + 32.0, 1e-9);
}

TEST_F (SequencerTest, PaintedPlayCursorFollowsTheControllableClock)
{
    double now = 5000.0;
    grid.clock = [&now] { return now; };

    // The cursor moves on the timer's ticks; a paint shows the last tick's.
    const auto cursorPixelYellow = [&] (int x)
    {
        // Each call runs one timer tick, paints, and reports whether column x is yellow at y 310.
        grid.timerCallback();
        return isYellowish (paintGrid().getPixelAt (x, 310));
    };

    // The first sample, at position 0 and time 5000.
    processor.currentStepPosition = 0.0;
    paintGrid();
    now = 5100.0;
    // Position 2 is x 90; the 2.5-pixel cursor covers 89 and 90.
    processor.currentStepPosition = 2.0;   // x = 50 + 40
    EXPECT_TRUE (cursorPixelYellow (89));

    // The rate is 2 steps in 100 ms, so 50 ms later the cursor is at 3, x 110, which covers 109.
    now = 5150.0;                           // glides to 3: x = 50 + 60
    EXPECT_TRUE (cursorPixelYellow (109));
    // 2 + 0.02 × 80 = 3.6, x 122, so column 109 is no longer covered.
    now = 5180.0;
    EXPECT_FALSE (cursorPixelYellow (109));  // 3.6 by now

    now = 5250.0;                           // painting alone does not move it: still 3.6, x = 50 + 72
    EXPECT_TRUE (isYellowish (paintGrid().getPixelAt (121, 310)));
    // This tick comes 150 ms after the last change, so the cursor stands at the published step 2,
    // x 90.
    EXPECT_TRUE (cursorPixelYellow (89));   // the next tick: stands at 2
    EXPECT_FALSE (cursorPixelYellow (109));
}
