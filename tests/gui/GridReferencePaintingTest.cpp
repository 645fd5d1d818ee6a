// The step grid's painting of patterns whose notes all sound as stored (no
// two notes of one pitch overlap), compared pixel for pixel with reference
// pictures kept in tests/gui/reference. The pictures were taken from the
// grid before it learnt to tell silent parts of notes apart; a pattern
// without such parts must keep painting exactly those pixels.
//
// The keyboard strip is left out: its octave labels depend on the fonts of
// the machine. To take the pictures again, point VELMARINO_WRITE_GRID_REFERENCES
// at a folder and run this test.

#include "operations/PlayedNotes.h"
#include "processor/PluginProcessor.h"
#include "widgets/SequencerComponent.h"

#include "VelmarinoTestReferences.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace
{
struct ReferenceCase
{
    const char* name;
    juce::uint32 seed;
    int totalSteps, noteCount;
    float horizontalZoom, verticalZoom;
    int selectionStart, selectionEnd, lengtheningNote;
};

// Random notes over every row, some beyond the rows and past the loop end,
// then resolved as playback sounds them: no pitch holds two notes at once.
std::vector<Note> patternWithoutOverlaps (const ReferenceCase& c)
{
    juce::Random random (c.seed);
    std::vector<Note> notes;

    for (int i = 0; i < c.noteCount; ++i)
        notes.push_back ({ random.nextInt ({ 8, 90 }), random.nextInt (c.totalSteps), random.nextInt ({ 1, 9 }), 100.0f });

    return notesAsPlayed (notes);
}

const ReferenceCase referenceCases[] = {
    { "grid_plain", 1, 32, 60, 1.0f, 1.0f, -1, -1, -1 },
    { "grid_selection", 2, 32, 80, 1.0f, 1.0f, 4, 11, -1 },
    { "grid_long_loop_small_zoom", 3, 128, 200, 0.5f, 0.4f, 20, 3, -1 },
    { "grid_fractional_zoom_lengthening", 4, 48, 90, 1.3f, 0.7f, -1, -1, 5 },
};

juce::Image paintedGridArea (SequencerComponent& grid)
{
    juce::Image image (juce::Image::ARGB, grid.getWidth(), grid.getHeight(), true);
    {
        juce::Graphics g (image);
        grid.paint (g);
    }
    return image.getClippedImage (image.getBounds().withTrimmedLeft (SequencerComponent::keyboardWidth))
                .createCopy();
}

juce::Image referencePicture (const juce::String& name)
{
    int size = 0;
    const auto resourceName = name + "_png";
    const auto* data = VelmarinoTestReferences::getNamedResource (resourceName.toRawUTF8(), size);
    return data != nullptr ? juce::ImageFileFormat::loadFrom (data, (size_t) size) : juce::Image();
}

class GridReferencePainting : public ::testing::TestWithParam<ReferenceCase>
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
    VelmarinoAudioProcessor processor;
};
} // namespace

TEST_P (GridReferencePainting, PatternWithoutOverlapsPaintsTheReferencePixels)
{
    const auto& c = GetParam();
    processor.totalSteps = c.totalSteps;
    processor.currentScale = 3;
    processor.rootNote = 62;
    processor.notes = patternWithoutOverlaps (c);
    ASSERT_EQ (notesAsPlayed (processor.notes), processor.notes);
    processor.publishPattern();
    processor.currentStepPosition = 0.0;   // the cursor at the loop start

    SequencerComponent grid (processor);
    grid.setHorizontalZoom (c.horizontalZoom);
    grid.setVerticalZoom (c.verticalZoom);
    grid.selectionStart = c.selectionStart;
    grid.selectionEnd = c.selectionEnd;
    grid.isResizing = c.lengtheningNote >= 0;
    grid.resizeNoteIndex = c.lengtheningNote;

    const auto painted = paintedGridArea (grid);

    if (const auto* folder = std::getenv ("VELMARINO_WRITE_GRID_REFERENCES"))
    {
        const auto file = juce::File (folder).getChildFile (juce::String (c.name) + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (painted, out));
        return;
    }

    const auto reference = referencePicture (c.name);
    ASSERT_TRUE (reference.isValid()) << "no reference picture " << c.name;
    ASSERT_EQ (painted.getBounds(), reference.getBounds());

    int mismatches = 0;
    juce::Point<int> firstMismatch;
    for (int y = 0; y < painted.getHeight(); ++y)
        for (int x = 0; x < painted.getWidth(); ++x)
            if (painted.getPixelAt (x, y).getARGB() != reference.getPixelAt (x, y).getARGB() && mismatches++ == 0)
                firstMismatch = { x, y };

    EXPECT_EQ (mismatches, 0) << "first at " << firstMismatch.toString() << " (grid x counts from the keyboard's edge)";
}

INSTANTIATE_TEST_SUITE_P (ReferencePictures, GridReferencePainting, ::testing::ValuesIn (referenceCases),
                          [] (const auto& info) { return std::string (info.param.name); });
