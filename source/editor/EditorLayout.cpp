/*
 * Lays the editor out by hand. resized splits the window into a margin, a fixed-width column of
 * controls on the right, and the grid's viewport with a panel under it that takes a fifth of the
 * content height. It then passes the column to layoutRightColumn and the panel's top-left corner
 * to layoutBottomPanel. The column is filled from top to bottom by takeRow, where each row uses up
 * its gap and its height, so changing one row moves every row below it. After that the grid is
 * sized to its content and scrolled to its starting position once. Unless applyWindowSize is
 * running, the grid is also rezoomed to the viewport's width.
 */
#include "editor/PluginEditor.h"

#include <cmath>

namespace
{
constexpr int margin = 5;
constexpr int rightStripWidth = 124;
constexpr int columnInset = 5;
constexpr int gridGap = 5;
// The share of the content height given to the panel under the grid. For example, a 500-pixel
// window has 490 pixels of content and gets a 98-pixel panel.
constexpr float bottomPanelShare = 0.2f;
constexpr int slotColumns = 4;
constexpr int slotGap = 3;
constexpr int maxSlotGridHeight = 51;

// Takes a gap and then a row of the given height off the top of the column;
// the row is never taller than what is left.
juce::Rectangle<int> takeRow (juce::Rectangle<int>& column, int gap, int height)
{
    column.removeFromTop (gap);
    return column.removeFromTop (height);
}

// Two side-by-side controls with a gap of 5: the left one (width - 5) / 2, the
// right one the rest.
void placePair (juce::Component& left, juce::Component& right, juce::Rectangle<int> row)
{
    // For example, a 114-pixel row gives 54 pixels to the left control and 55 to the right one.
    const auto leftWidth = (row.getWidth() - 5) / 2;
    left.setBounds (row.withWidth (leftWidth));
    right.setBounds (row.withTrimmedLeft (leftWidth + 5));
}
} // namespace

void VelmarinoAudioProcessorEditor::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();

    // The column of controls on the right and the grid with the panel below it.
    const juce::Rectangle<int> content (margin, margin, width - 2 * margin, height - 2 * margin);
    // For example, an 800-pixel window gives content from x 5 to 795. The strip is its last 124
    // pixels, from x 671, and the grid area ends at x 666, which leaves the 5-pixel gap.
    const auto rightStrip = content.withTrimmedLeft (content.getWidth() - rightStripWidth);
    const auto rightColumn = rightStrip.reduced (columnInset);
    auto gridArea = content.withTrimmedRight (rightStripWidth + gridGap);
    // Rounded to the nearest pixel, and taken off the grid area before the viewport gets its
    // bounds.
    const auto bottomPanelHeight = (int) std::lround (bottomPanelShare * (float) content.getHeight());
    gridArea.removeFromBottom (bottomPanelHeight);
    gridViewport.setBounds (gridArea);

    // Unless the user has set a row height, the grid is given the viewport's current height as its
    // available height.
    if (! manualRowHeight)
        sequencer.availableHeight = gridViewport.getHeight();

    layoutRightColumn (rightColumn);
    // The panel starts 5 pixels right of the margin and 5 pixels below the viewport.
    layoutBottomPanel (margin + 5, gridViewport.getBottom() + 5, width);

    // The grid is sized before the first scroll, so the view position is set inside content that
    // already has its final height.
    sizeGridToContent();

    if (! initialScrollDone)
    {
        // Runs only on the first layout. It centres the view on y = 960 × horizontalZoom, clamped
        // at 0. For example, zoom 0.8 and a 400-pixel viewport give 768 - 200 = 568.
        const auto scrollY = (int) std::floor (960.0f * sequencer.horizontalZoom) - gridViewport.getHeight() / 2;
        gridViewport.setViewPosition (0, juce::jmax (0, scrollY));
        initialScrollDone = true;
    }

    // applyWindowSize sets applyingSize around its own call to resized and puts the saved zoom
    // levels back afterwards, so the fit to width is skipped there.
    if (! applyingSize)
        fitGridToWidth();
}

void VelmarinoAudioProcessorEditor::layoutRightColumn (juce::Rectangle<int> column)
{
    // c is the column width, and the fixed offsets below are measured against it. With the
    // 124-pixel strip and a 5-pixel inset, c is 114.
    const auto c = column.getWidth();

    viewSizeLabel.setBounds (takeRow (column, 0, 11));

    {
        const auto row = takeRow (column, 1, 24);
        // Each zoom button gets a third of the width left after two 5-pixel gaps. With c = 114
        // that is 34 pixels, and the row-height field starts 78 pixels in, 4 pixels down, so its
        // 16-pixel height sits inside the 24-pixel row.
        const auto zoomWidth = (c - 10) / 3;
        zoomInButton.setBounds (row.getX(), row.getY(), zoomWidth, row.getHeight());
        zoomOutButton.setBounds (row.getX() + zoomWidth + 5, row.getY(), zoomWidth, row.getHeight());
        rowHeightField.setBounds (row.getX() + 2 * (zoomWidth + 5), row.getY() + 4, 42, 16);
    }

    placePair (shiftLeftButton, shiftRightButton, takeRow (column, 4, 16));

    {
        const auto row = takeRow (column, 8, 16);
        // The label leaves 21 pixels free, so that the 16-pixel size button fits flush against the
        // right edge.
        loopLengthLabel.setBounds (row.withWidth (c - 21));
        sizeButton.setBounds (row.getRight() - 16, row.getY(), 16, row.getHeight());
    }

    placePair (loopLengthField, doubleLoopButton, takeRow (column, 4, 16));
    scaleKeyLabel.setBounds (takeRow (column, 4, 11));
    scaleBox.setBounds (takeRow (column, 1, 19));
    keyBox.setBounds (takeRow (column, 4, 19));

    // Each pitch-range row has a 50-pixel label, the field one pixel after it, and the octave
    // button flush with the column's right edge.
    const auto placeRangeRow = [c] (juce::Rectangle<int> row, juce::Label& label, DraggableNumberLabel& field,
                                    juce::Button& octaveButton)
    {
        label.setBounds (row.withWidth (50));
        label.setJustificationType (juce::Justification::centredLeft);
        field.setBounds (row.getX() + 51, row.getY(), 40, row.getHeight());
        octaveButton.setBounds (row.getX() + c - 20, row.getY(), 20, row.getHeight());
    };

    placeRangeRow (takeRow (column, 8, 16), maxLabel, maxNoteField, octaveUpButton);
    placeRangeRow (takeRow (column, 4, 16), minLabel, minNoteField, octaveDownButton);

    randomNotesLabel.setBounds (takeRow (column, 8, 14));

    {
        const auto row = takeRow (column, 4, 20);
        // The note-length box takes four fifths of the width left after the gap, and the count
        // field takes one fifth. With c = 114 that is 87 and 21 pixels.
        const auto boxWidth = 4 * (c - 5) / 5;
        noteLengthBox.setBounds (row.withWidth (boxWidth));
        noteCountField.setBounds (row.getX() + boxWidth + 5, row.getY(), (c - 5) / 5, row.getHeight());
    }

    placePair (newButton, addButton, takeRow (column, 4, 24));
    placePair (thinButton, timingButton, takeRow (column, 4, 24));
    randomizePitchesButton.setBounds (takeRow (column, 4, 24));
    duplicateButton.setBounds (takeRow (column, 4, 24));

    {
        const auto row = takeRow (column, 8, 16);
        // A 43-pixel button set flush against the right edge.
        clearMainButton.setBounds (row.withTrimmedLeft (c - 43));
    }

    placePair (undoButton, redoButton, takeRow (column, 8, 24));
    keepButton.setBounds (takeRow (column, 4, 21));

    // Two rows of four slot buttons.
    const auto slotGrid = takeRow (column, 4, maxSlotGridHeight);
    // With c = 114, each slot is (114 - 9) / 4 = 26 pixels wide and (51 - 3) / 2 = 24 pixels high.
    // Index i goes to column i % 4 and row i / 4, so slot index 5 sits in column 1 of the second
    // row.
    const auto slotWidth = (c - (slotColumns - 1) * slotGap) / slotColumns;
    const auto slotRowHeight = (slotGrid.getHeight() - slotGap) / 2;

    for (int i = 0; i < (int) slotButtons.size(); ++i)
        slotButtons[(size_t) i].setBounds (slotGrid.getX() + (i % slotColumns) * (slotWidth + slotGap),
                                           slotGrid.getY() + (i / slotColumns) * (slotRowHeight + slotGap),
                                           slotWidth, slotRowHeight);
}

// Every position is a fixed offset from (x, y0). Only the synth group's width and the bass column
// depend on width.
void VelmarinoAudioProcessorEditor::layoutBottomPanel (int x, int y0, int width)
{
    mainMidiButton.setBounds (x, y0, 100, 16);
    bassMidiButton.setBounds (x, y0 + 20, 100, 16);
    openFolderButton.setBounds (x, y0 + 40, 100, 16);

    const auto groupX = x + 104;
    // 164 pixels plus half of (width - 150), with that half capped at 180. A width of 500 gives
    // 164 + 175 = 339, and any width of 510 or more gives 344.
    const auto groupWidth = 164 + juce::jmin (180, (width - 150) / 2);
    synthGroup.setBounds (groupX, y0, groupWidth, 102);

    // Waveform and mute, volume and pitch shift on the left of the group.
    const auto left = groupX + 7;
    waveformBox.setBounds (left, y0 + 22, 88, 19);
    muteLabel.setBounds (left + 92, y0 + 23, 50, 16);
    muteToggle.setBounds (left + 140, y0 + 22, 24, 19);
    volumeLabel.setBounds (left, y0 + 45, 70, 16);
    volumeField.setBounds (left + 85, y0 + 45, 50, 16);
    pitchShiftLabel.setBounds (left, y0 + 65, 90, 16);
    pitchShiftField.setBounds (left + 85, y0 + 65, 50, 16);

    for (auto* label : { &muteLabel, &volumeLabel, &pitchShiftLabel })
        label->setJustificationType (juce::Justification::centredLeft);

    // The envelope rows on the right of the group.
    struct EnvelopeRow
    {
        juce::Label& label;
        DraggableNumberLabel& field;
        juce::Slider& slider;
    };

    const EnvelopeRow envelope[] = {
        { attackLabel, attackField, attackSlider },
        { decayLabel, decayField, decaySlider },
        { sustainLabel, sustainField, sustainSlider },
        { releaseLabel, releaseField, releaseSlider },
    };

    // The four envelope rows sit 20 pixels apart, starting 13 pixels below the group's top.
    for (int k = 0; k < 4; ++k)
    {
        const auto y = y0 + 13 + 20 * k;
        const auto& row = envelope[k];
        row.label.setBounds (groupX + 183, y, 20, 16);
        row.label.setJustificationType (juce::Justification::centredLeft);
        row.field.setBounds (groupX + 208, y, 50, 16);
        row.slider.setBounds (groupX + 263, y, 80, 16);
    }

    // The bass column right of the group.
    const auto bassX = groupX + groupWidth + 4;
    // The bass column is at least 120 pixels wide, or 18 % of width if that is more. Each
    // half-width button is 70 % of the column, halved. Width 1000 gives 180, 126 / 2 = 63, and a
    // 131-pixel bass-note button.
    const auto columnWidth = juce::jmax (120, (int) std::lround (0.18 * width));
    const auto half = (int) std::lround (0.7 * columnWidth) / 2;
    const auto secondX = bassX + half + 5;

    bassNoteButton.setBounds (bassX, y0, 2 * half + 5, 16);
    var1Button.setBounds (bassX, y0 + 20, half, 16);
    var2Button.setBounds (secondX, y0 + 20, half, 16);
    var3Button.setBounds (bassX, y0 + 40, half, 16);
    var4Button.setBounds (secondX, y0 + 40, half, 16);
    bassPitchButton.setBounds (bassX, y0 + 60, half, 16);
    bassTimingButton.setBounds (secondX, y0 + 60, half, 16);
    clearBassButton.setBounds (secondX, y0 + 80, half, 16);
}

void VelmarinoAudioProcessorEditor::sizeGridToContent()
{
    sequencer.setSize (sequencer.getRequiredWidth(), sequencer.getRequiredHeight());
}

void VelmarinoAudioProcessorEditor::fitGridToWidth()
{
    const auto viewportWidth = gridViewport.getWidth();

    // At 50 pixels or less the 50-pixel allowance would leave no width, so the zoom is left as it
    // is.
    if (viewportWidth <= 50)
        return;

    const auto steps = audioProcessor.totalSteps;
    // Zooms so that steps + 1 columns of 20 × zoom pixels fill the width less 50, with a floor of
    // 0.25. For example, a 690-pixel viewport with 31 steps gives 640 / 640 = 1.0.
    sequencer.setHorizontalZoom (juce::jmax (0.25f, (float) (viewportWidth - 50) / (20.0f * (float) (steps + 1))));
    sizeGridToContent();
    sequencer.repaint();
}

void VelmarinoAudioProcessorEditor::scrollGridToShowNotes()
{
    // The rows of the notes the grid has rows for; the view starts at the
    // loop's start either way.
    auto highest = -1, lowest = SequencerComponent::topPitch + 1;

    // Starting values of -1 and one above the top row mean that no note fell inside the grid's
    // pitch rows. Notes outside those rows are skipped.
    for (const auto& note : audioProcessor.notes)
    {
        if (note.midiNote < SequencerComponent::bottomPitch || note.midiNote > SequencerComponent::topPitch)
            continue;

        highest = juce::jmax (highest, (int) note.midiNote);
        lowest = juce::jmin (lowest, (int) note.midiNote);
    }

    auto viewY = gridViewport.getViewPositionY();

    if (highest >= 0)
    {
        const auto rowHeight = sequencer.getRowHeight();
        // Row 0 is topPitch, so a pitch's top edge is (topPitch - pitch) × rowHeight. The bottom
        // edge takes in the lowest row's full height and is rounded up.
        const auto top = (int) ((float) (SequencerComponent::topPitch - highest) * rowHeight);
        const auto bottom = (int) std::ceil ((float) (SequencerComponent::topPitch - lowest + 1) * rowHeight);
        const auto viewHeight = gridViewport.getViewHeight();

        // All of them, centred, when they fit and some are out of view;
        // otherwise the highest at the top.
        if (bottom - top > viewHeight)
            viewY = top;
        else if (top < viewY || bottom > viewY + viewHeight)
            viewY = top - (viewHeight - (bottom - top)) / 2;
    }

    gridViewport.setViewPosition (0, juce::jmax (0, viewY));
}
