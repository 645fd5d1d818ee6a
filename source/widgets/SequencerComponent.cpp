#include "widgets/SequencerComponent.h"

#include "JuceCompat.h"
#include "operations/MidiFileReader.h"

#include <array>
#include <cmath>

namespace
{
namespace colours
{
    const juce::Colour background { 0xFF282828 };
    const juce::Colour gridBackground { 0xFF1F1F1F };
    const juce::Colour rangeBand { 0xE6323232 };
    const juce::Colour bassBand { 0xE62D3D4A };
    const juce::Colour scaleTint { 0x14FF4444 };
    const juce::Colour barLine { 0xB2FFFFFF };
    const juce::Colour beatLine { 0xFF555555 };
    const juce::Colour stepLine { 0x4C555555 };
    const juce::Colour rowLine { 0x80555555 };
    const juce::Colour selection { 0x330000FF };
    const juce::Colour noteLengthening { 0xE6FFFF00 };
    const juce::Colour noteSelected { 0xCCFFA500 };
    const juce::Colour note { 0xB200FFFF };
    const juce::Colour noteOutline { 0xE6FFFFFF };
    const juce::Colour lengthHandle { 0x80FFFFFF };
    const juce::Colour playCursor { 0xE6FFFF00 };
    const juce::Colour whiteKey { 0xFFFFFFFF };
    const juce::Colour keyInScale { 0xFF00FFFF };
    const juce::Colour blackKey { 0xFF000000 };
    const juce::Colour whiteKeyOutline { 0x4C000000 };
    const juce::Colour blackKeyOutline { 0x80000000 };
    const juce::Colour octaveLabel { 0xB2000000 };
    const juce::Colour dropOutline { 0xFF00FF7F };
    const juce::Colour messageBackground { 0xE6101010 };
    const juce::Colour messageText { 0xFFFFFFFF };
} // namespace colours

constexpr float minZoom = 0.25f;
constexpr float maxZoom = 4.0f;
constexpr float baseCellSize = 20.0f;
constexpr float minRowHeight = 7.0f;
constexpr float playCursorThickness = 2.5f;
constexpr int dropOutlineThickness = 3;

// The play cursor's line: playCursorThickness wide, centred on x = cursorX
// (the left edge of column cursorX), so it covers the columns cursorX - 1 and
// cursorX and a quarter of the one on either side. It is filled as a
// rectangle, which costs a tenth of the same line stroked as a path (a full
// edge table per frame). The outer edges are placed where the rectangle
// filler shades those quarter columns just as the path filler shades a
// stroked line's (level 62 of 255), so the pixels are the same to the bit.
juce::Rectangle<float> playCursorLine (int cursorX, float top, float bottom) noexcept
{
    constexpr float edgeColumnLevel = 62.0f;
    const auto left = (float) (cursorX - 2) + (255.0f - edgeColumnLevel) / 256.0f;
    const auto right = (float) (cursorX + 1) + edgeColumnLevel / 256.0f;
    return juce::Rectangle<float>::leftTopRightBottom (left, top, right, bottom);
}

float clampZoom (float z) noexcept
{
    return z < minZoom ? minZoom : std::min (z, maxZoom);
}

bool isBlackKey (int pitch) noexcept
{
    switch (pitch % 12)
    {
        case 1: case 3: case 6: case 8: case 10: return true;
        default: return false;
    }
}

// Rounds halves away from zero.
int roundHalfAway (double x) noexcept
{
    return (int) std::round (x);
}

// The first and last row (0..72) that can touch the vertical span [y0, y1) of
// an area whose rows start at `originY`; a row of margin is kept on either
// side so that anything drawn a little past its own row is still included.
juce::Range<int> rowsTouching (int y0, int y1, int originY, float rowHeight) noexcept
{
    const auto first = (int) std::floor ((float) (y0 - originY) / rowHeight) - 1;
    const auto last = (int) std::ceil ((float) (y1 - originY) / rowHeight) + 1;
    return { juce::jlimit (0, SequencerComponent::numRows - 1, first),
             juce::jlimit (0, SequencerComponent::numRows - 1, last) };
}

// A one-pixel outline along the inside of an area with whole-pixel edges:
// the same pixels as Graphics::drawRect, as four plain fills instead of a
// rectangle list turned into an edge table.
void drawOutline (juce::Graphics& g, juce::Rectangle<int> area)
{
    if (area.getWidth() < 2 || area.getHeight() < 2)
    {
        g.drawRect (area.toFloat(), 1.0f);
        return;
    }

    g.fillRect (area.getX(), area.getY(), area.getWidth(), 1);
    g.fillRect (area.getX(), area.getBottom() - 1, area.getWidth(), 1);
    g.fillRect (area.getX(), area.getY() + 1, 1, area.getHeight() - 2);
    g.fillRect (area.getRight() - 1, area.getY() + 1, 1, area.getHeight() - 2);
}
} // namespace

//==============================================================================
SequencerComponent::SequencerComponent (VelmarinoAudioProcessor& processorToEdit)
    : processor (processorToEdit)
{
    // Every paint covers every pixel with opaque colours, so the components
    // behind the grid need not be repainted with it 30 times a second.
    setOpaque (true);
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
    const auto pitch = topPitch - (int) ((float) y / rowHeight);

    if (pitch < bottomPitch || pitch > topPitch)
        return -1;

    const auto& notes = processor.notes;

    for (size_t i = 0; i < notes.size(); ++i)
    {
        const auto& note = notes[i];

        if (note.midiNote != pitch)
            continue;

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
    const auto x = event.x;
    const auto y = event.y;

    if (x < keyboardWidth || y < 0 || y >= getHeight())
        return;

    const auto stepWidth = getStepWidth();
    const auto rowHeight = getRowHeight();
    const auto step = std::min ((int) ((float) (x - keyboardWidth) / stepWidth), processor.totalSteps - 1);

    if (step < 0)
        return;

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

            auto start = moveOriginalStart + roundHalfAway ((double) ((float) (x - moveStartX) / stepWidth));
            auto pitch = moveOriginalPitch + roundHalfAway ((double) ((float) (moveStartY - y) / getRowHeight()));

            start = std::max (0, std::min (start, totalSteps - 1));
            pitch = juce::jlimit (bottomPitch, topPitch, pitch);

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

        if (selectionStart > selectionEnd)
            std::swap (selectionStart, selectionEnd);
    }
    else
    {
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
    samplePlayCursor();

    if (dropMessage.isNotEmpty() && clock() >= dropMessageHideTime)
    {
        dropMessage.clear();
        repaint();
    }

    if (! isCurrent (drawnState))
    {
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

    const auto gx = std::min (getWidth(), keyboardWidth);
    const auto gw = getWidth() - gx;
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

    if (! playheadInitialised || lastPlayTime <= 0.0)
    {
        playSpeed = 0.0;
        playheadInitialised = true;
        lastPlayTime = now;
        lastPlayPosition = pos;
        return pos;
    }

    const auto dt = now - lastPlayTime;

    if (dt <= 0.0)
        return lastPlayPosition;

    if (std::abs (pos - lastPlayPosition) > 0.001)
    {
        playSpeed = (pos - lastPlayPosition) / dt;
        lastPlayTime = now;
        lastPlayPosition = pos;
        return pos;
    }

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
void SequencerComponent::paint (juce::Graphics& g)
{
    // The cursor stands where the last tick put it; only a paint before the
    // first tick takes its own sample.
    if (! playCursorSampled)
        samplePlayCursor();

    // The backdrop is copied pixel for pixel, which shows the same picture
    // only where a pixel of the grid is a pixel of the window: a scaled
    // window is drawn directly.
    const auto clip = g.getClipBounds();
    const auto unscaled = g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f;

    if (unscaled && ! backdropShows (clip))
        renderBackdrop (clip);

    if (unscaled && backdrop.isValid())
    {
        // Only the clipped part: the renderer would otherwise walk every
        // line of the whole image to clip it.
        const auto part = clip.getIntersection (backdropArea);
        g.drawImageAt (backdrop.getClippedImage (part - backdropArea.getPosition()), part.getX(), part.getY());
    }
    else
    {
        paintBackdrop (g);
    }

    drawPlayCursor (g);
    drawDropFeedback (g);
}

bool SequencerComponent::backdropShows (juce::Rectangle<int> clip) const
{
    return backdrop.isValid() && backdropArea.contains (clip) && isCurrent (backdropState);
}

void SequencerComponent::renderBackdrop (juce::Rectangle<int> clip)
{
    // All of the grid that can be seen, so that the cursor's strips fall in
    // it wherever it moves; a grid that no viewport limits is drawn directly
    // once it would take more than 16 MB.
    constexpr juce::int64 largestBackdropPixels = 4 * 1024 * 1024;
    const auto area = getAreaOnScreen().getUnion (clip).getIntersection (getLocalBounds());

    if (area.isEmpty() || (juce::int64) area.getWidth() * area.getHeight() > largestBackdropPixels)
    {
        backdrop = {};
        return;
    }

    // Without an alpha channel: every pixel of the grid is opaque, and an
    // opaque image is copied to the window at half the cost.
    if (backdrop.getWidth() != area.getWidth() || backdrop.getHeight() != area.getHeight())
        backdrop = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);

    {
        juce::Graphics g (backdrop);
        g.setOrigin (-area.getPosition());
        paintBackdrop (g);
    }

    backdropArea = area;
    backdropState = currentDrawnState();
}

juce::Rectangle<int> SequencerComponent::getAreaOnScreen() const
{
    // What the viewport (and every other parent) lets show of the grid.
    auto area = getLocalBounds();

    for (auto* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        area = area.getIntersection (getLocalArea (parent, parent->getLocalBounds()));

    return area;
}

void SequencerComponent::paintBackdrop (juce::Graphics& g)
{
    g.fillAll (colours::background);

    const auto width = getWidth();
    const auto height = getHeight();
    const auto k = std::min (width, keyboardWidth);

    drawPianoKeys (g, { 0, 0, k, height });
    drawGrid (g, { k, 0, width - k, height });
}

void SequencerComponent::drawPianoKeys (juce::Graphics& g, juce::Rectangle<int> area)
{
    const auto clip = g.getClipBounds();

    if (! clip.intersects (area))
        return;

    const auto x0 = area.getX();
    const auto y0 = area.getY();
    const auto w = area.getWidth();
    const auto rowHeight = getRowHeight();
    const auto keyH = std::max (0, (int) rowHeight);
    const auto rows = rowsTouching (clip.getY(), clip.getBottom(), y0, rowHeight);

    g.setColour (colours::whiteKey);
    g.fillRect (area);

    std::array<bool, numRows> inScale {};
    for (auto r = rows.getStart(); r <= rows.getEnd(); ++r)
        inScale[(size_t) r] = processor.isNoteInScale (topPitch - r);

    const auto labelFont = velmarino::compat::makeFont (0.5f * rowHeight);

    for (auto r = rows.getStart(); r <= rows.getEnd(); ++r)
    {
        const auto pitch = topPitch - r;

        if (isBlackKey (pitch))
            continue;

        const auto y = y0 + (int) ((float) r * rowHeight);

        g.setColour (inScale[(size_t) r] ? colours::keyInScale : colours::whiteKey);
        g.fillRect (x0, y, w, keyH);

        g.setColour (colours::whiteKeyOutline);
        g.drawRect (juce::Rectangle<float> ((float) x0, (float) y, (float) w, (float) keyH), 1.0f);

        if (pitch % 12 == 0)
        {
            g.setColour (colours::octaveLabel);
            g.setFont (labelFont);
            g.drawText (juce::MidiMessage::getMidiNoteName (pitch, true, true, 3),
                        juce::Rectangle<float> ((float) x0 + 2.0f, (float) y + 2.0f,
                                                (float) std::max (0, w - 4), (float) std::max (0, keyH - 4)),
                        juce::Justification::centredLeft, false);
        }
    }

    const auto bw = (int) (0.8f * (float) w);
    const auto bh = std::max (0, (int) (0.8f * rowHeight));

    for (auto r = rows.getStart(); r <= rows.getEnd(); ++r)
    {
        const auto pitch = topPitch - r;

        if (! isBlackKey (pitch))
            continue;

        const auto y = y0 + (int) ((float) r * rowHeight);

        g.setColour (colours::blackKey);
        g.fillRect (x0, y, std::max (0, bw), bh);

        g.setColour (inScale[(size_t) r] ? colours::keyInScale : colours::whiteKey);
        g.fillRect (x0 + bw, y, std::max (0, w - bw), bh);

        g.setColour (colours::blackKeyOutline);
        g.drawRect (juce::Rectangle<float> ((float) x0, (float) y, (float) w, (float) bh), 1.0f);
    }
}

void SequencerComponent::drawGrid (juce::Graphics& g, juce::Rectangle<int> area)
{
    const auto clip = g.getClipBounds();

    if (! clip.intersects (area))
        return;

    const auto gx = area.getX();
    const auto gy = area.getY();
    const auto gw = area.getWidth();
    const auto gh = area.getHeight();
    const auto top = (float) gy;
    const auto bottom = (float) (gy + gh);
    const auto rh = getRowHeight();
    const auto sw = getStepWidth();
    const auto totalSteps = processor.totalSteps;
    const auto rows = rowsTouching (clip.getY(), clip.getBottom(), gy, rh);

    g.setColour (colours::gridBackground);
    g.fillRect (area);

    // Bands: the pitch range of main notes, then the bass register.
    const auto fillBand = [&] (int firstRow, int lastRow, juce::Colour colour)
    {
        const auto b0 = std::max (top, (float) firstRow * rh + (float) gy);
        const auto b1 = std::min (bottom, (float) (lastRow + 1) * rh + (float) gy);

        if (b1 > b0)
        {
            const juce::Rectangle<int> band (gx, juce::roundToInt (b0), gw, juce::roundToInt (b1 - b0));

            if (band.getWidth() > 0 && band.getHeight() > 0)
            {
                g.setColour (colour);
                g.fillRect (band);
            }
        }
    };

    const auto rowHigh = juce::jlimit (0, numRows - 1, topPitch - processor.maxMidiNote);
    const auto rowLow = juce::jlimit (0, numRows - 1, topPitch - processor.minMidiNote);
    fillBand (std::min (rowHigh, rowLow), std::max (rowHigh, rowLow), colours::rangeBand);
    fillBand (topPitch - 31, numRows - 1, colours::bassBand);

    if (processor.currentScale != 0)
    {
        g.setColour (colours::scaleTint);

        for (auto r = rows.getStart(); r <= rows.getEnd(); ++r)
            if (processor.isNoteInScale (topPitch - r))
                g.fillRect (gx, gy + (int) ((float) r * rh), gw, std::max (0, (int) rh));
    }

    // Step lines: only the ones that fall inside the clip.
    {
        const auto firstStep = std::max (0, (int) std::floor ((float) (clip.getX() - gx) / sw) - 1);
        const auto lastStep = std::min (totalSteps, (int) std::ceil ((float) (clip.getRight() - gx) / sw) + 1);

        for (auto i = firstStep; i <= lastStep; ++i)
        {
            const auto x = gx + (int) ((float) i * sw);

            if (x < gx || x > gx + gw)
                continue;

            g.setColour (i % 16 == 0 ? colours::barLine : (i % 4 == 0 ? colours::beatLine : colours::stepLine));
            g.drawVerticalLine (x, top, bottom);
        }
    }

    // Row lines (0..73 inclusive: the bottom edge of the last row too).
    {
        g.setColour (colours::rowLine);
        const auto firstLine = rows.getStart();
        const auto lastLine = std::min (numRows, rows.getEnd() + 1);

        for (auto i = firstLine; i <= lastLine; ++i)
            g.drawHorizontalLine (gy + (int) ((float) i * rh), (float) gx, (float) (gx + gw));
    }

    const auto selected = hasSelection();
    const auto lo = std::min (selectionStart, selectionEnd);
    const auto hi = std::max (selectionStart, selectionEnd);

    if (selected)
    {
        const auto left = gx + (int) ((float) lo * sw);
        const auto right = gx + (int) ((float) (hi + 1) * sw);

        if (right > left && left >= gx && right <= gx + gw)
        {
            g.setColour (colours::selection);
            g.fillRect (left, gy, right - left, gh);
        }
    }

    // Notes, in list order, skipping those that cannot touch the clip.
    const auto& notes = processor.notes;
    const auto noteHeight = (int) rh - 1;

    for (size_t i = 0; i < notes.size(); ++i)
    {
        const auto& note = notes[i];

        if (note.midiNote < bottomPitch || note.midiNote > topPitch)
            continue;

        const auto nx = gx + (int) ((float) note.startStep * sw);
        const auto ny = gy + (int) ((float) (topPitch - note.midiNote) * rh);
        const auto nw = (int) ((float) note.durationSteps * sw) - 1;

        if (nx > clip.getRight() || ny > clip.getBottom()
            || nx + std::max (nw, 0) < clip.getX() || ny + std::max (noteHeight, 0) < clip.getY())
            continue;

        const auto isBeingLengthened = isResizing && (int) i == resizeNoteIndex;

        if (isBeingLengthened)
            g.setColour (colours::noteLengthening);
        else if (selected && note.startStep <= hi && note.startStep + note.durationSteps - 1 >= lo)
            g.setColour (colours::noteSelected);
        else
            g.setColour (colours::note);

        g.fillRect (nx, ny, nw, noteHeight);

        g.setColour (colours::noteOutline);
        drawOutline (g, { nx, ny, nw, noteHeight });

        if (! isBeingLengthened)
        {
            g.setColour (colours::lengthHandle);
            g.fillRect (nx + nw - 2, ny, 2, noteHeight);
        }
    }
}

void SequencerComponent::drawPlayCursor (juce::Graphics& g)
{
    // Where the last sample put it, over the grid's whole height.
    const auto cursorX = playCursorX (shownPlayPosition);
    const auto clip = g.getClipBounds();
    const auto top = 0.0f;
    const auto bottom = (float) getHeight();

    if (cursorX >= 0)
    {
        g.setColour (colours::playCursor);
        const auto line = playCursorLine (cursorX, top, bottom);

        // Where the clip cuts through the line, JUCE 7's path filler shades
        // the cut column lighter than the rectangle filler would; there the
        // line is stroked, so that a paint of any region shows the same pixels.
        if (clip.getX() <= (int) line.getX() && (int) std::ceil (line.getRight()) <= clip.getRight())
            g.fillRect (line);
        else
            g.drawLine ((float) cursorX, top, (float) cursorX, bottom, playCursorThickness);
    }
}

//==============================================================================
juce::StringArray SequencerComponent::midiFilesAmong (const juce::StringArray& files)
{
    juce::StringArray midiFiles;

    for (const auto& path : files)
        if (midiImport::hasMidiFileExtension (juce::File (path)))
            midiFiles.add (path);

    return midiFiles;
}

bool SequencerComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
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
    const auto problem = processor.importMidiFile (file);

    if (problem != midiImport::Problem::none)
    {
        showDropMessage (midiImport::describe (problem));
        return;
    }

    // The old selection and any note drag refer to the old pattern.
    isSelecting = isResizing = isMoving = false;
    selectionStart = selectionEnd = resizeNoteIndex = moveNoteIndex = -1;
    dropMessage.clear();
    setSize (getRequiredWidth(), getRequiredHeight());
    repaint();

    if (onPatternImported)
        onPatternImported();
}

void SequencerComponent::showDropMessage (const juce::String& message)
{
    dropMessage = message;
    dropMessageHideTime = clock() + dropMessageDurationMs;
    repaint();
}

void SequencerComponent::drawDropFeedback (juce::Graphics& g)
{
    // Both sit on the part of the grid that can be seen, wherever it is
    // scrolled to.
    if (! fileDragOver && dropMessage.isEmpty())
        return;

    const auto visible = getAreaOnScreen();

    if (fileDragOver)
    {
        g.setColour (colours::dropOutline);
        g.drawRect (visible, dropOutlineThickness);
    }

    if (dropMessage.isNotEmpty())
    {
        const auto font = velmarino::compat::makeFont (14.0f);
        const auto box = visible.withTrimmedLeft (keyboardWidth).reduced (12, 0)
                                .withTrimmedTop (12).withHeight (40);

        g.setColour (colours::messageBackground);
        g.fillRoundedRectangle (box.toFloat(), 6.0f);
        g.setColour (colours::messageText);
        g.setFont (font);
        g.drawFittedText (dropMessage, box.reduced (10, 4), juce::Justification::centred, 2);
    }
}
