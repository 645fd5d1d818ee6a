// The plug-in's look: the combo-box font and the group outline, checked on
// painted pixels.

#include "JuceCompat.h"
#include "widgets/CustomComboBoxLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

namespace
{
// Pure red, so that isOutline can tell the frame apart from the white title, the green text colour
// and the transparent background.
const juce::Colour outline { 0xFFFF0000 };

// Only strongly red, nearly opaque pixels count, so the frame checks below use pixels fully
// covered by the stroke and not its faint anti-aliased fringe.
bool isOutline (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 60 && c.getAlpha() > 200; }
// Bright in all three channels means white ink; this excludes both the red outline (its green is
// low) and the group's green text colour (its red is low).
bool isTitleInk (juce::Colour c) { return c.getAlpha() > 100 && c.getRed() > 150 && c.getGreen() > 150 && c.getBlue() > 150; }

// Each test gets a fresh look-and-feel and a group named "synth" titled "inner synthe", painted on
// demand by paintGroup.
class ComboLookTest : public ::testing::Test
{
protected:
    // The text colour is set to green only so that a test can show the title ignores it and is
    // drawn white.
    void SetUp() override
    {
        group.setLookAndFeel (&look);
        group.setColour (juce::GroupComponent::outlineColourId, outline);
        group.setColour (juce::GroupComponent::textColourId, juce::Colours::green);
    }

    // The look-and-feel is detached so that the group no longer points at it while the fixture's
    // members are destroyed.
    void TearDown() override { group.setLookAndFeel (nullptr); }

    // Sets the title, label position and size, then paints into a cleared ARGB image of the same
    // size; pixels that are never drawn stay at alpha 0 and fail both pixel tests.
    juce::Image paintGroup (int width, int height, const juce::String& title, juce::Justification position)
    {
        group.setText (title);
        group.setTextLabelPosition (position);
        group.setSize (width, height);

        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        group.paintEntireComponent (g, false);
        return image;
    }

    // The first and one-past-last x of the gap in the top edge (row 7, where a
    // 2-pixel stroke centred on y = 7 covers rows 6 and 7).
    static juce::Range<int> topEdgeGap (const juce::Image& image, int y = 6)
    {
        // Starting at x 10 passes the rounded top-left corner, so the first run walked is the
        // straight top edge. The second run ends at the next outline pixel, which gives a
        // half-open range; with no gap at all, both ends reach the image width.
        int x = 10;
        while (x < image.getWidth() && isOutline (image.getPixelAt (x, y)))
            ++x;
        int end = x;
        while (end < image.getWidth() && ! isOutline (image.getPixelAt (end, y)))
            ++end;
        return { x, end };
    }

    static float titleWidth (const juce::String& title)
    {
        // The width is truncated to whole pixels before it is used in the expected gap ends.
        return (float) (int) velmarino::compat::singleLineTextWidth (velmarino::compat::makeFont (14.0f), title);
    }

    // Declared first, so the GUI framework is up before the look and group are built, and still up
    // after they are destroyed in reverse order.
    juce::ScopedJuceInitialiser_GUI gui;
    CustomComboBoxLookAndFeel look;
    juce::GroupComponent group { "synth", "inner synthe" };
};
} // namespace

TEST_F (ComboLookTest, ComboBoxTextIsTenPixelsHigh)
{
    juce::ComboBox box;
    // The look is set only for the font query and removed before the local box goes away.
    box.setLookAndFeel (&look);
    EXPECT_FLOAT_EQ (look.getComboBoxFont (box).getHeight(), 10.0f);
    box.setLookAndFeel (nullptr);
}

TEST_F (ComboLookTest, LeftTitledGroupFrameAndTitlePosition)
{
    const auto image = paintGroup (200, 100, "inner synthe", juce::Justification::left);

    // The frame: x 3 and 197, y 7 and 93, each a 2-pixel stroke centred on the line.
    for (int y : { 30, 50, 80 })
    {
        EXPECT_TRUE (isOutline (image.getPixelAt (2, y)));
        EXPECT_TRUE (isOutline (image.getPixelAt (3, y)));
        EXPECT_FALSE (isOutline (image.getPixelAt (1, y)));
        EXPECT_FALSE (isOutline (image.getPixelAt (4, y)));
        EXPECT_TRUE (isOutline (image.getPixelAt (196, y)));
        EXPECT_TRUE (isOutline (image.getPixelAt (197, y)));
        EXPECT_FALSE (isOutline (image.getPixelAt (195, y)));
        EXPECT_FALSE (isOutline (image.getPixelAt (198, y)));
    }
    for (int x : { 30, 100, 170 })
    {
        EXPECT_TRUE (isOutline (image.getPixelAt (x, 92)));
        EXPECT_TRUE (isOutline (image.getPixelAt (x, 93)));
        EXPECT_FALSE (isOutline (image.getPixelAt (x, 91)));
        EXPECT_FALSE (isOutline (image.getPixelAt (x, 94)));
    }
    // x 180 lies right of the title gap, so the top edge must be solid there.
    EXPECT_TRUE (isOutline (image.getPixelAt (180, 6)));
    EXPECT_TRUE (isOutline (image.getPixelAt (180, 7)));
    EXPECT_FALSE (isOutline (image.getPixelAt (180, 5)));
    EXPECT_FALSE (isOutline (image.getPixelAt (180, 8)));

    // Rounded corners: the very corner pixel stays empty.
    EXPECT_FALSE (isOutline (image.getPixelAt (2, 6)));
    EXPECT_FALSE (isOutline (image.getPixelAt (197, 93)));

    // The gap for the title runs from x 12 to 12 + title width + 4.
    const auto gap = topEdgeGap (image);
    EXPECT_EQ (gap.getStart(), 12);
    // For "inner synthe" of width W, the gap ends at 16 + W, leaving 2 pixels of space on each
    // side of the text.
    EXPECT_EQ (gap.getEnd(), 12 + (int) titleWidth ("inner synthe") + 4);

    // The title is white (not the group's text colour) and starts at x 12.
    int firstInk = -1, greenInk = 0;
    // The scan goes column by column over the top 14 rows and stops at the first column holding
    // white ink. The second scan counts every pixel in the green text colour.
    for (int x = 0; x < 200 && firstInk < 0; ++x)
        for (int y = 0; y < 14; ++y)
            if (isTitleInk (image.getPixelAt (x, y)))
            {
                firstInk = x;
                break;
            }
    for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 14; ++y)
            greenInk += image.getPixelAt (x, y).getGreen() > 100 && image.getPixelAt (x, y).getRed() < 60 ? 1 : 0;

    // The first ink may sit up to two pixels inside the title's start at x 12.
    EXPECT_GE (firstInk, 12);
    EXPECT_LE (firstInk, 14);
    EXPECT_EQ (greenInk, 0);
}

TEST_F (ComboLookTest, EmptyTitleLeavesAFourPixelGap)
{
    const auto image = paintGroup (200, 100, {}, juce::Justification::left);
    const auto gap = topEdgeGap (image);
    EXPECT_EQ (gap.getStart(), 12);   // corner size 5 + 7
    EXPECT_EQ (gap.getLength(), 4);
}

TEST_F (ComboLookTest, CentredAndRightTitles)
{
    const auto tW = titleWidth ("inner synthe");

    auto image = paintGroup (200, 100, "inner synthe", juce::Justification::centred);
    auto gap = topEdgeGap (image);
    // This works out to 100 - tW / 2, so the title is centred on x 100 of the 200-pixel group; the
    // right-aligned start is 188 - tW. Both are allowed one pixel of rounding.
    const auto centredX = (194.0f - 10.0f) / 2.0f + 5.0f - tW / 2.0f + 3.0f;   // title middle at (200 - 6) / 2 + 3
    EXPECT_NEAR (gap.getStart(), centredX, 1.0f);
    EXPECT_NEAR (gap.getEnd(), centredX + tW + 4.0f, 1.0f);

    image = paintGroup (200, 100, "inner synthe", juce::Justification::right);
    gap = topEdgeGap (image);
    const auto rightX = 194.0f - 5.0f - 4.0f - tW + 3.0f;
    EXPECT_NEAR (gap.getStart(), rightX, 1.0f);
    EXPECT_NEAR (gap.getEnd(), rightX + tW + 4.0f, 1.0f);
}

TEST_F (ComboLookTest, OutlineColourIgnoresTheEnabledState)
{
    // Even while disabled, the left edge (x 3) and the bottom edge (y 93) must still be drawn in
    // the red outline colour.
    group.setEnabled (false);
    const auto image = paintGroup (200, 100, "x", juce::Justification::left);
    EXPECT_TRUE (isOutline (image.getPixelAt (3, 50)));
    EXPECT_TRUE (isOutline (image.getPixelAt (100, 93)));
}

TEST_F (ComboLookTest, NarrowGroupGetsASmallerCorner)
{
    // 12 pixels wide: inner width 6, corner size 3; the left and right edges
    // still reach straight down between the corners.
    const auto image = paintGroup (12, 60, {}, juce::Justification::left);
    // Row 11 is 7 + 3 + 1, just below the top corners. Row 49 is 53 - 3 - 1, just above the bottom
    // corner, since the bottom line sits at 60 - 7 = 53.
    EXPECT_TRUE (isOutline (image.getPixelAt (3, 7 + 3 + 1)));
    EXPECT_TRUE (isOutline (image.getPixelAt (9, 7 + 3 + 1)));
    EXPECT_TRUE (isOutline (image.getPixelAt (3, 53 - 3 - 1)));
}
