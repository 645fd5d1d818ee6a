/*
 * A piano-roll grid that edits the processor's notes directly. Rows are pitches from topPitch down
 * to bottomPitch, and step columns start after a left strip keyboardWidth pixels wide. A press
 * starts a resize at a note's right edge, a move inside the note, or a step selection. mouseDrag
 * carries that gesture and mouseUp ends it, while a double click toggles a note. A timer samples
 * the play position, expires drop messages and repaints only what changed by comparing a
 * DrawnState snapshot with the processor. Dropped MIDI files go to the processor's importer.
 */
#include "widgets/SequencerComponent.h"

#include "operations/MidiFileReader.h"

#include <algorithm>
#include <cmath>

namespace
{
// With a 20-pixel cell, step widths run from 5 to 80 pixels.
constexpr float minZoom = 0.25f;
constexpr float maxZoom = 4.0f;
constexpr float baseCellSize = 20.0f;
constexpr float minRowHeight = 7.0f;

float clampZoom (float z) noexcept
{
    return z < minZoom ? minZoom : std::min (z, maxZoom);
}

// Rounds halves away from zero.
int roundHalfAway (double x) noexcept
{
    return (int) std::round (x);
}
} // namespace

//==============================================================================
SequencerComponent::SequencerComponent (VelmarinoAudioProcessor& processorToEdit)
    : processor (processorToEdit)
{
    // Every paint covers every pixel with opaque colours, so the components
    // behind the grid need not be repainted with it 30 times a second.
    setOpaque (true);
    // The timer drives cursor movement, message expiry and change detection. The destructor stops
    // it.
    startTimer (timerIntervalMs);
}

SequencerComponent::~SequencerComponent()
{
    stopTimer();
}

//==============================================================================
void SequencerComponent::setHorizontalZoom (float zoom)
{
    horizontalZoom = clampZoom (zoom);
    // Both size dimensions depend on the zooms, so each zoom change recomputes both.
    setSize (getRequiredWidth(), getRequiredHeight());
    repaint();
}

void SequencerComponent::setVerticalZoom (float zoom)
{
    verticalZoom = clampZoom (zoom);
    setSize (getRequiredWidth(), getRequiredHeight());
    repaint();
}

float SequencerComponent::getRowHeight() const
{
    // The zoomed cell height is capped so all rows fit availableHeight when that is known, and
    // never goes below 7. With availableHeight 300 and 60 rows: min(5, 20) = 5, raised to 7.
    auto h = baseCellSize * verticalZoom;

    if (availableHeight >= 1)
        h = std::min ((float) availableHeight / (float) numRows, h);

    return std::max (minRowHeight, h);
}

float SequencerComponent::getStepWidth() const
{
    return baseCellSize * horizontalZoom;
}

int SequencerComponent::getRequiredWidth() const
{
    // Rounding up keeps a partly covered last pixel: 16 steps at zoom 1.25 give 16 × 25 = 400
    // pixels plus the keyboard strip.
    return keyboardWidth + (int) std::ceil ((double) processor.totalSteps * (double) getStepWidth());
}

int SequencerComponent::getRequiredHeight() const
{
    return (int) std::ceil ((double) numRows * (double) getRowHeight());
}

//==============================================================================
int SequencerComponent::getNoteAt (int x, int y) const
{
    if (x < keyboardWidth || y < 0 || y >= getHeight())
        return -1;

    const auto rowHeight = getRowHeight();
    const auto stepWidth = getStepWidth();
    // The row index is y divided by the row height, truncated. Row 0 is topPitch.
    const auto pitch = topPitch - (int) ((float) y / rowHeight);

    if (pitch < bottomPitch || pitch > topPitch)
        return -1;

    const auto& notes = processor.notes;

    for (size_t i = 0; i < notes.size(); ++i)
    {
        const auto& note = notes[i];

        if (note.midiNote != pitch)
            continue;

        // A note covers left..right inclusive. Where notes overlap, the one with the lowest index
        // wins.
        const auto left = keyboardWidth + (int) ((float) note.startStep * stepWidth);
        const auto right = left + (int) ((float) note.durationSteps * stepWidth);

        if (left <= x && x <= right)
            return (int) i;
    }

    return -1;
}

int SequencerComponent::getStepAtX (int x) const
{
    if (x < keyboardWidth)
        return -1;

    // Positions past the last step clamp to it, so a selection dragged beyond the grid ends on the
    // last step.
    const auto step = (int) ((float) (x - keyboardWidth) / getStepWidth());
    return std::max (0, std::min (step, processor.totalSteps - 1));
}

bool SequencerComponent::isValidNoteIndex (int index) const noexcept
{
    return index >= 0 && index < (int) processor.notes.size();
}

//==============================================================================
void SequencerComponent::mouseDown (const juce::MouseEvent& event)
{
    if (showsKeyboardCursor)
    {
        showsKeyboardCursor = false;
        repaint();
    }

    const auto x = event.x;
    const auto y = event.y;

    if (x < keyboardWidth || y < 0 || y >= getHeight())
        return;

    const auto stepWidth = getStepWidth();
    const auto rowHeight = getRowHeight();
    // The step is clamped to the last column. With no steps, totalSteps − 1 is negative and the
    // press is ignored.
    const auto step = std::min ((int) ((float) (x - keyboardWidth) / stepWidth), processor.totalSteps - 1);

    if (step < 0)
        return;

    // Shift or the right button always starts a new selection, even over a note.
    if (event.mods.isShiftDown() || event.mods.isRightButtonDown())
    {
        isSelecting = true;
        selectionStart = selectionEnd = step;
        repaint();
        return;
    }

    const auto index = getNoteAt (x, y);

    if (index >= 0)
    {
        const auto& note = processor.notes[(size_t) index];
        const auto left = keyboardWidth + (int) ((float) note.startStep * stepWidth);
        const auto right = left + (int) ((float) note.durationSteps * stepWidth);
        const auto top = (int) ((float) (topPitch - note.midiNote) * rowHeight);
        const auto withinRow = top <= y && y <= top + (int) rowHeight;

        // The resize handle extends handleWidth on both sides of the right edge and takes
        // precedence over moving. pushUndo is called once per gesture, before the first change.
        if (std::abs (x - right) <= handleWidth && withinRow)
        {
            isResizing = true;
            resizeNoteIndex = index;
            processor.pushUndo();
        }
        else if (left <= x && x <= right && withinRow)
        {
            isMoving = true;
            moveNoteIndex = index;
            moveStartX = x;
            moveStartY = y;
            moveOriginalStart = note.startStep;
            moveOriginalPitch = note.midiNote;
            processor.pushUndo();
        }

        // A press on a note never touches the selection.
        return;
    }

    // A plain press on empty grid clears an existing selection. Otherwise it starts a new one at
    // this step.
    if (hasSelection())
    {
        selectionStart = selectionEnd = -1;
    }
    else
    {
        isSelecting = true;
        selectionStart = selectionEnd = step;
    }

    repaint();
}

void SequencerComponent::mouseDrag (const juce::MouseEvent& event)
{
    const auto x = event.x;
    const auto y = event.y;
    const auto stepWidth = getStepWidth();

    if (isResizing)
    {
        if (isValidNoteIndex (resizeNoteIndex))
        {
            const auto& note = processor.notes[(size_t) resizeNoteIndex];
            const auto left = keyboardWidth + (int) ((float) note.startStep * stepWidth);
            // The new length is the rounded step distance from the note's left edge, at least 1.
            // With stepWidth 20, left 100 and x 155: 2.75 rounds to 3.
            const auto length = std::max (1, roundHalfAway ((double) ((float) (x - left) / stepWidth)));
            processor.setNoteLength (resizeNoteIndex, length);
            repaint();
        }
    }
    else if (isMoving)
    {
        if (isValidNoteIndex (moveNoteIndex))
        {
            const auto totalSteps = processor.totalSteps;
            const auto duration = processor.notes[(size_t) moveNoteIndex].durationSteps;

            // Offsets are measured from the press point and the note's original place, so repeated
            // drag events never accumulate rounding drift. Dragging up raises the pitch.
            auto start = moveOriginalStart + roundHalfAway ((double) ((float) (x - moveStartX) / stepWidth));
            auto pitch = moveOriginalPitch + roundHalfAway ((double) ((float) (moveStartY - y) / getRowHeight()));

            start = std::max (0, std::min (start, totalSteps - 1));
            pitch = juce::jlimit (bottomPitch, topPitch, pitch);

            // This keeps the note's end inside the loop: with 16 steps, duration 4 and start 14,
            // the start becomes 12. A note longer than the loop starts at 0.
            if (start + duration - 1 >= totalSteps)
                start = std::max (0, totalSteps - duration);

            processor.moveNote (moveNoteIndex, start, pitch);
            repaint();
        }
    }
    else if (isSelecting)
    {
        const auto step = getStepAtX (x);

        if (step >= 0)
        {
            selectionEnd = step;
            repaint();
        }
    }
}

void SequencerComponent::mouseUp (const juce::MouseEvent&)
{
    if (isResizing)
    {
        isResizing = false;
        resizeNoteIndex = -1;
    }
    else if (isMoving)
    {
        isMoving = false;
        moveNoteIndex = -1;
    }
    else if (isSelecting)
    {
        isSelecting = false;

        // The range is ordered on release so later readers can rely on selectionStart ≤
        // selectionEnd.
        if (selectionStart > selectionEnd)
            std::swap (selectionStart, selectionEnd);
    }
    else
    {
        // With no gesture in progress there is nothing to redraw.
        return;
    }

    repaint();
}

void SequencerComponent::mouseDoubleClick (const juce::MouseEvent& event)
{
    const auto x = event.x;
    const auto y = event.y;

    if (x < keyboardWidth || y < 0 || y >= getHeight())
        return;

    // Unlike mouseDown, a column past the last step is ignored here rather than clamped.
    const auto step = (int) ((float) (x - keyboardWidth) / getStepWidth());

    if (step < 0 || step >= processor.totalSteps)
        return;

    const auto pitch = topPitch - (int) ((float) y / getRowHeight());

    if (pitch < bottomPitch || pitch > topPitch)
        return;

    processor.toggleNote (pitch, step);
    repaint();
}

void SequencerComponent::resized() {}

void SequencerComponent::timerCallback()
{
    // Only what changed since the last tick is repainted: the whole grid when
    // anything but the cursor changed, otherwise the columns the cursor left
    // and those it moved to, and nothing at all while everything stands still.
    const auto previousCursorX = playCursorSampled ? shownCursorX : -1;
    // The previous cursor column is −1 before the first sample.
    samplePlayCursor();

    if (dropMessage.isNotEmpty() && clock() >= dropMessageHideTime)
    {
        dropMessage.clear();
        repaint();
    }

    if (! isCurrent (drawnState))
    {
        // A full repaint also covers the cursor, so the strip logic is skipped.
        drawnState = currentDrawnState();
        repaint();
        return;
    }

    if (shownCursorX == previousCursorX)
        return;

    const auto left = playCursorStrip (previousCursorX);
    const auto reached = playCursorStrip (shownCursorX);

    // While the cursor glides its strips overlap: one rectangle then makes a
    // simpler clip for the paint and a single copy to the screen.
    if (previousCursorX >= 0 && shownCursorX >= 0 && left.expanded (1, 0).intersects (reached))
    {
        repaint (left.getUnion (reached));
        return;
    }

    if (previousCursorX >= 0)
        repaint (left);

    if (shownCursorX >= 0)
        repaint (reached);
}

SequencerComponent::DrawnState SequencerComponent::currentDrawnState (bool withNotes) const
{
    // Without notes the snapshot only has to be compared for layout, which spares copying the note
    // list. lengtheningNote makes the start and end of a resize count as a change.
    DrawnState s;
    if (withNotes)
        s.notes = processor.notes;
    s.totalSteps = processor.totalSteps;
    s.currentScale = processor.currentScale;
    s.rootNote = processor.rootNote;
    s.minMidiNote = processor.minMidiNote;
    s.maxMidiNote = processor.maxMidiNote;
    s.width = getWidth();
    s.height = getHeight();
    s.rowHeight = getRowHeight();
    s.stepWidth = getStepWidth();
    s.selectionStart = selectionStart;
    s.selectionEnd = selectionEnd;
    s.lengtheningNote = isResizing ? resizeNoteIndex : -1;
    return s;
}

bool SequencerComponent::isCurrent (const DrawnState& s) const
{
    // The layout fields are compared first; the note list is compared only when they match.
    return s.layout() == currentDrawnState (false).layout()
        && s.notes == processor.notes;   // the longest comparison last
}

//==============================================================================
void SequencerComponent::samplePlayCursor()
{
    shownPlayPosition = updatePlayCursorPosition();
    shownCursorX = playCursorX (shownPlayPosition);
    playCursorSampled = true;
}

int SequencerComponent::playCursorX (double shownPosition) const
{
    // A loop without steps has no place to show the cursor.
    const auto totalSteps = processor.totalSteps;

    if (totalSteps <= 0)
        return -1;

    // The grid starts at keyboardWidth unless the component is narrower than that.
    const auto gx = std::min (getWidth(), keyboardWidth);
    const auto gw = getWidth() - gx;
    // The position wraps into the loop, negative values included. With 16 steps and position 18: f
    // = 2, so on a 320-pixel grid the cursor sits 40 pixels in.
    auto f = std::fmod (shownPosition, (double) totalSteps);

    if (f < 0.0)
        f += (double) totalSteps;

    return gx + roundHalfAway (f / (double) totalSteps * (double) gw);
}

juce::Rectangle<int> SequencerComponent::playCursorStrip (int cursorX) const
{
    // The columns playCursorLine touches, partly covered ones included.
    const auto reach = (int) std::ceil (playCursorThickness / 2.0f);
    return { cursorX - reach, 0, 2 * reach, getHeight() };
}

//==============================================================================
double SequencerComponent::updatePlayCursorPosition()
{
    const auto pos = processor.currentStepPosition.load();
    const auto now = clock();

    // On the first call there is no speed yet, so the raw position is shown and stored as the
    // reference.
    if (! playheadInitialised || lastPlayTime <= 0.0)
    {
        playSpeed = 0.0;
        playheadInitialised = true;
        lastPlayTime = now;
        lastPlayPosition = pos;
        return pos;
    }

    const auto dt = now - lastPlayTime;

    // If the clock has not advanced, the last real position is shown.
    if (dt <= 0.0)
        return lastPlayPosition;

    if (std::abs (pos - lastPlayPosition) > 0.001)
    {
        // A real move more than 0.001 steps sets the speed in steps per clock unit. For example,
        // 4.0 to 4.5 over 50 units gives 0.01. That move becomes the new reference.
        playSpeed = (pos - lastPlayPosition) / dt;
        lastPlayTime = now;
        lastPlayPosition = pos;
        return pos;
    }

    // While the position stands still, the cursor glides on at the last speed, measured from the
    // last real change, until cursorGlideLimitMs has passed. It wraps into the loop. After that,
    // or at no speed, it waits at the last real position.
    if (dt < cursorGlideLimitMs && std::abs (playSpeed) > 0.0001)
    {
        auto shown = lastPlayPosition + playSpeed * dt;
        const auto loopLength = (double) processor.totalSteps;

        if (loopLength > 0.0)
        {
            if (shown < 0.0)
                shown += loopLength;
            else if (shown >= loopLength)
                shown = std::fmod (shown, loopLength);
        }

        return shown;
    }

    return lastPlayPosition;
}


//==============================================================================
juce::StringArray SequencerComponent::midiFilesAmong (const juce::StringArray& files)
{
    juce::StringArray midiFiles;

    // Files are chosen by extension only; the importer checks their contents.
    for (const auto& path : files)
        if (midiImport::hasMidiFileExtension (juce::File (path)))
            midiFiles.add (path);

    return midiFiles;
}

bool SequencerComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    // The framework sends enter, exit and drop only for drags accepted here, so the highlight
    // appears only for MIDI files.
    return ! midiFilesAmong (files).isEmpty();
}

void SequencerComponent::fileDragEnter (const juce::StringArray&, int, int)
{
    fileDragOver = true;
    repaint();
}

void SequencerComponent::fileDragExit (const juce::StringArray&)
{
    fileDragOver = false;
    repaint();
}

void SequencerComponent::filesDropped (const juce::StringArray& files, int, int)
{
    fileDragOver = false;
    repaint();

    // Of several files, the first MIDI file is taken.
    const auto midiFiles = midiFilesAmong (files);

    if (! midiFiles.isEmpty())
        importDroppedFile (juce::File (midiFiles[0]));
}

void SequencerComponent::importDroppedFile (const juce::File& file)
{
    // If the import fails, the message is shown and announced, and the component's selection and
    // gestures are left as they were.
    const auto problem = processor.importMidiFile (file);

    if (problem != midiImport::Problem::none)
    {
        showDropMessage (midiImport::describe (problem));
        announce (midiImport::describe (problem));
        return;
    }

    // The old selection and any note drag refer to the old pattern.
    isSelecting = isResizing = isMoving = false;
    selectionStart = selectionEnd = resizeNoteIndex = moveNoteIndex = -1;
    dropMessage.clear();
    // The imported pattern may change totalSteps, so the size is recomputed.
    setSize (getRequiredWidth(), getRequiredHeight());
    repaint();

    if (onPatternImported)
        onPatternImported();
}

void SequencerComponent::showDropMessage (const juce::String& message)
{
    dropMessage = message;
    // timerCallback clears the message once this time has passed.
    dropMessageHideTime = clock() + dropMessageDurationMs;
    repaint();
}
