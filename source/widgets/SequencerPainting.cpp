// The step grid's drawing: the backdrop (keys, rows, lines, bands, notes)
// kept as a picture between changes, the play cursor over it, and the
// feedback of a file dragged onto the grid.

#include "widgets/SequencerComponent.h"

#include "JuceCompat.h"
#include "operations/PlayedNotes.h"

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
    const juce::Colour silentNoteOutline { 0x99FFFFFF };
    const juce::Colour lengthHandle { 0x80FFFFFF };
    const juce::Colour playCursor { 0xE6FFFF00 };
    const juce::Colour keyboardCursor { 0xFFFF4DFF };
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

bool isBlackKey (int pitch) noexcept
{
    switch (pitch % 12)
    {
        case 1: case 3: case 6: case 8: case 10: return true;
        default: return false;
    }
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
    drawKeyboardCursor (g);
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

    drawNotes (g, area);
}

void SequencerComponent::drawNotes (juce::Graphics& g, juce::Rectangle<int> area)
{
    // A filled bar is exactly what sounds: the part of a note that a later
    // note of its pitch cuts off, and a note that never sounds because a later
    // one in the list starts on its step, are drawn as outlines only. Silent
    // parts go first, so that no outline lies over a sounding bar.
    const auto clip = g.getClipBounds();
    const auto gx = area.getX();
    const auto gy = area.getY();
    const auto rh = getRowHeight();
    const auto sw = getStepWidth();
    const auto& notes = processor.notes;
    const auto sounding = soundingLengths (notes);
    const auto noteHeight = (int) rh - 1;

    const auto selected = hasSelection();
    const auto lo = std::min (selectionStart, selectionEnd);
    const auto hi = std::max (selectionStart, selectionEnd);

    // Width in pixels of the first `steps` steps of a note: one pixel short of
    // the step edge, so that notes side by side stay apart.
    const auto barWidth = [sw] (juce::int32 steps) { return (int) ((float) steps * sw) - 1; };

    const auto isCutShort = [&] (size_t i)
    {
        return notes[i].durationSteps > 0 && sounding[i] < notes[i].durationSteps;
    };

    const auto touchesClip = [&] (int nx, int ny, int nw)
    {
        return ! (nx > clip.getRight() || ny > clip.getBottom()
                  || nx + std::max (nw, 0) < clip.getX() || ny + std::max (noteHeight, 0) < clip.getY());
    };

    for (size_t i = 0; i < notes.size(); ++i)
    {
        const auto& note = notes[i];

        if (note.midiNote < bottomPitch || note.midiNote > topPitch || ! isCutShort (i))
            continue;

        const auto nx = gx + (int) ((float) note.startStep * sw);
        const auto ny = gy + (int) ((float) (topPitch - note.midiNote) * rh);
        const auto nw = barWidth (note.durationSteps);
        const auto silentX = sounding[i] > 0 ? nx + barWidth (sounding[i]) + 1 : nx;

        if (! touchesClip (nx, ny, nw))
            continue;

        g.setColour (colours::silentNoteOutline);
        drawOutline (g, { silentX, ny, nx + nw - silentX, noteHeight });
    }

    for (size_t i = 0; i < notes.size(); ++i)
    {
        const auto& note = notes[i];

        if (note.midiNote < bottomPitch || note.midiNote > topPitch)
            continue;

        const auto nx = gx + (int) ((float) note.startStep * sw);
        const auto ny = gy + (int) ((float) (topPitch - note.midiNote) * rh);
        const auto nw = barWidth (note.durationSteps);
        const auto soundingWidth = isCutShort (i) ? barWidth (sounding[i]) : nw;

        if (! touchesClip (nx, ny, nw))
            continue;

        const auto isBeingLengthened = isResizing && (int) i == resizeNoteIndex;

        if (soundingWidth > 0)
        {
            if (isBeingLengthened)
                g.setColour (colours::noteLengthening);
            else if (selected && note.startStep <= hi && note.startStep + note.durationSteps - 1 >= lo)
                g.setColour (colours::noteSelected);
            else
                g.setColour (colours::note);

            g.fillRect (nx, ny, soundingWidth, noteHeight);

            g.setColour (colours::noteOutline);
            drawOutline (g, { nx, ny, soundingWidth, noteHeight });
        }

        // The handle stays at the stored end, where a drag lengthens the note.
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

void SequencerComponent::drawKeyboardCursor (juce::Graphics& g)
{
    // Only while the keyboard is in use: a mouse user never sees it.
    if (! showsKeyboardCursor || ! hasKeyboardFocus (false))
        return;

    g.setColour (colours::keyboardCursor);
    g.drawRect (getCursorCell(), 2);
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
