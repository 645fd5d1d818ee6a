// The drag-to-change number field, driven with real mouse events.

#include "support/MouseEvents.h"
#include "widgets/DraggableNumberLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <vector>

namespace
{
using mouse::leftButton;

// An event at local (x, y); the field sits at the origin of nowhere, so its
// screen y is the local y.
juce::MouseEvent mouseAt (juce::Component& target, int x, int y, juce::ModifierKeys mods = mouse::leftButton, int clicks = 1)
{
    // The default modifiers hold the left button, so a call without them reads as a left press or
    // drag; `clicks` sets the click count for the double-click tests.
    return mouse::at (target, x, y, mods, clicks);
}

// Each test gets a fresh field whose every notification is recorded in `calls`, so tests compare
// the whole sequence of values reported, not just the last one.
class NumberLabelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        field.setBounds (0, 0, 60, 30);
        field.onValueChange = [this] (double v) { calls.push_back (v); };
    }

    // The range is set before the value so the value is clamped to the new range; clearing `calls`
    // afterwards keeps setup out of the recorded notifications.
    void configure (double min, double max, double interval, double value)
    {
        field.setRange (min, max, interval);
        field.setValue (value, juce::dontSendNotification);
        calls.clear();
    }

    // Press at y = 200, then drag by each of the given vertical offsets
    // (negative is up); returns the value after the last one.
    double dragBy (std::initializer_list<int> offsets)
    {
        // Every drag is measured from this press, not from the previous drag, so the offsets are
        // totals. The drags use a different x than the press, yet the expected values depend on
        // the offsets alone.
        field.mouseDown (mouseAt (field, 10, 200));
        for (auto dy : offsets)
            field.mouseDrag (mouseAt (field, 17, 200 + dy));
        return field.getValue();
    }

    // The release carries no held buttons; as the callback test shows, a release after a press
    // reports the current value once.
    void releaseAt (int y) { field.mouseUp (mouseAt (field, 10, y, juce::ModifierKeys())); }

    // Declared before `field`, so the GUI system is set up before the label is built and torn down
    // only after the label is destroyed.
    juce::ScopedJuceInitialiser_GUI gui;
    DraggableNumberLabel field;
    std::vector<double> calls;
};
} // namespace

TEST_F (NumberLabelTest, StartsWithTheDocumentedLook)
{
    DraggableNumberLabel fresh;
    EXPECT_EQ (fresh.getText(), "0");
    EXPECT_FALSE (fresh.isEditableOnSingleClick() || fresh.isEditableOnDoubleClick());
    EXPECT_EQ (fresh.getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (fresh.findColour (juce::Label::textColourId), juce::Colour (0xFFFFFFFF));
}

TEST_F (NumberLabelTest, DragFollowsTheTotalDistanceFromThePress)
{
    struct Case
    {
        const char* what;
        double min, max, interval, start;
        int dy;
        double expected;
        const char* text;
    };

    // Four pixels make one interval: 40 px up from 32 gives 42, and 8 px at 0.01 gives 0.02.
    // Moving 4 px from 0.05 gives 0.55, which snaps to 0.5, a multiple of the interval counted
    // from zero. 200 px down gives 24 − 50 = −26, which is clamped to −24.
    const Case cases[] = {
        { "40 px up", 16, 128, 1, 32, -40, 42, "42" },
        { "clamped at the top", 16, 128, 1, 32, -4000, 128, "128" },
        { "clamped at the bottom", 16, 128, 1, 32, 4000, 16, "16" },
        { "3 px is less than a unit", 16, 128, 1, 32, -3, 33, "33" },   // 32.75 rounds to 33
        { "1 px stays", 16, 128, 1, 32, -1, 32, "32" },
        { "hundredths", 0, 2, 0.01, 0.1, -8, 0.12, "0.12" },
        { "hundredths down", 0, 2, 0.01, 0.1, 8, 0.08, "0.08" },
        { "snaps from zero, not from the minimum", 0.05, 10, 0.5, 0.05, -4, 0.5, "0.50" },
        { "negative range", -24, 48, 1, 24, 200, -24, "-24" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        configure (c.min, c.max, c.interval, c.start);
        EXPECT_NEAR (dragBy ({ c.dy }), c.expected, 1e-9);
        EXPECT_EQ (field.getText(), c.text);
        // Releasing ends the drag, so the next case's press starts a new one from its own value.
        releaseAt (200 + c.dy);
    }
}

TEST_F (NumberLabelTest, NoteNamesMoveOneSemitonePerFourPixels)
{
    // 36 reads C1 and 60 reads C3, so the octave shown is note / 12 − 2.
    field.enableNoteNameDisplay();
    configure (0, 127, 1, 36);
    EXPECT_EQ (field.getText(), "C1");

    // 6 px up is 1.5 semitones: 36 + 1.5 = 37.5, which rounds to 38.
    EXPECT_EQ (dragBy ({ -6 }), 38.0);
    EXPECT_EQ (field.getText(), "D1");
    releaseAt (194);

    EXPECT_EQ (dragBy ({ -2 }), 39.0);   // round (38.5) = 39, away from zero
    releaseAt (198);

    configure (0, 127, 1, 36);
    EXPECT_EQ (dragBy ({ -2 }), 37.0);   // round (36.5) = 37
    EXPECT_EQ (field.getText(), "C#1");
    releaseAt (198);

    configure (0, 127, 1, 60);
    EXPECT_EQ (field.getText(), "C3");
}

TEST_F (NumberLabelTest, TextShowsWholeNumbersOnlyForWholeIntervals)
{
    configure (0, 2, 0.01, 1.0);
    EXPECT_EQ (field.getText(), "1.00");

    configure (0, 100, 1, 1.0);
    EXPECT_EQ (field.getText(), "1");

    // The text shows two decimals when either the interval or the value is not whole. A value
    // within a small tolerance of a whole number, such as 7.0004, still shows as whole.
    configure (0, 100, 1, 1.5);       // a whole interval but not a whole value
    EXPECT_EQ (field.getText(), "1.50");

    configure (0, 100, 1, 7.0004);    // close enough to a whole number
    EXPECT_EQ (field.getText(), "7");
}

TEST_F (NumberLabelTest, CallbacksDuringDragAndOnRelease)
{
    configure (16, 128, 1, 32);

    // The rounded values are 33, 33, 34, 34 and 32. A notification fires only when the rounded
    // value changes, and the release adds one more.
    dragBy ({ -2, -4, -8, -9, 0 });
    releaseAt (200);

    // 32.5 -> 33, 33, 34, 34.25 -> 34 (no change), back to 32; then the release.
    EXPECT_EQ (calls, (std::vector<double> { 33, 34, 32, 32 }));
    // The release clears the drag state, so a later press starts over.
    EXPECT_FALSE (field.isDragging);

    // A press released where it began calls once, on release.
    calls.clear();
    field.mouseDown (mouseAt (field, 10, 200));
    releaseAt (200);
    EXPECT_EQ (calls, (std::vector<double> { 32 }));

    // A release without a press calls nothing.
    calls.clear();
    releaseAt (200);
    EXPECT_TRUE (calls.empty());
}

TEST_F (NumberLabelTest, OnlyTheLeftButtonOfAnEnabledFieldDrags)
{
    configure (16, 128, 1, 32);

    // A right-button press and drag leave the value alone, even 100 px up.
    field.mouseDown (mouseAt (field, 10, 200, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    field.mouseDrag (mouseAt (field, 10, 100, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    releaseAt (100);
    EXPECT_EQ (field.getValue(), 32.0);

    // A disabled field ignores both the drag and the release, so nothing is reported.
    field.setEnabled (false);
    dragBy ({ -40 });
    releaseAt (160);
    EXPECT_EQ (field.getValue(), 32.0);
    EXPECT_TRUE (calls.empty());
}

TEST_F (NumberLabelTest, DoubleClickRestoresTheDefault)
{
    configure (0, 127, 1, 0);
    field.setDefaultValue (0);
    // The value already equals the default, so restoring it reports nothing.
    field.mouseDoubleClick (mouseAt (field, 5, 5, leftButton, 2));
    EXPECT_TRUE (calls.empty());

    configure (0, 127, 1, 5);
    field.mouseDoubleClick (mouseAt (field, 5, 5, leftButton, 2));
    EXPECT_EQ (field.getValue(), 0.0);
    EXPECT_EQ (field.getText(), "0");
    EXPECT_EQ (calls, (std::vector<double> { 0 }));

    // A default outside the range is clamped.
    configure (16, 128, 1, 40);
    // The default 7 lies below the minimum 16, so the double click gives 16.
    field.setDefaultValue (7);
    field.mouseDoubleClick (mouseAt (field, 5, 5, leftButton, 2));
    EXPECT_EQ (field.getValue(), 16.0);

    // A disabled field still takes the double click.
    configure (16, 128, 1, 40);
    field.setDefaultValue (32);
    field.setEnabled (false);
    field.mouseDoubleClick (mouseAt (field, 5, 5, leftButton, 2));
    EXPECT_EQ (field.getValue(), 32.0);
}

TEST_F (NumberLabelTest, SetValueAndSetRangeClampAndNotifyOnlyWhenAsked)
{
    configure (0, 127, 1, 64);
    field.setValue (200, juce::dontSendNotification);
    EXPECT_EQ (field.getValue(), 127.0);
    EXPECT_EQ (field.getText(), "127");
    EXPECT_TRUE (calls.empty());

    field.setValue (-3, juce::sendNotification);
    EXPECT_EQ (field.getValue(), 0.0);
    EXPECT_EQ (calls, (std::vector<double> { 0 }));

    calls.clear();
    // Narrowing the range clamps the value without notifying, unlike `setValue` with
    // `sendNotification`.
    field.setRange (16, 128, 1);      // value 0 is below the new minimum
    EXPECT_EQ (field.getValue(), 16.0);
    EXPECT_EQ (field.getText(), "16");
    field.setRange (0, 10, 1);        // and above the new maximum
    EXPECT_EQ (field.getValue(), 10.0);
    EXPECT_TRUE (calls.empty());
}

TEST_F (NumberLabelTest, PaintsFrameCaptionAndValue)
{
    field.setBounds (0, 0, 60, 40);
    configure (0, 127, 1, 88);
    field.setFontHeight (16.0f);

    const auto paintField = [this]
    {
        // The background is filled black so the translucent frame blends onto a known colour.
        juce::Image image (juce::Image::ARGB, 60, 40, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        field.paint (g);
        return image;
    };

    const auto brightPixelsIn = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += image.getPixelAt (x, y).getBrightness() > 0.5f ? 1 : 0;
        return count;
    };

    auto image = paintField();
    // The frame is expected as white at alpha 0x4C blended over black. It is checked at the middle
    // of each edge, with a tolerance of 2 for blend rounding.
    const auto frame = juce::Colours::black.overlaidWith (juce::Colour (0x4CFFFFFF));
    for (const auto& [x, y] : { std::pair { 0, 20 }, { 59, 20 }, { 30, 0 }, { 30, 39 } })
    {
        const auto pixel = image.getPixelAt (x, y);
        EXPECT_NEAR (pixel.getRed(), frame.getRed(), 2) << x << "," << y;
        EXPECT_NEAR (pixel.getGreen(), frame.getGreen(), 2) << x << "," << y;
    }
    // One pixel in from the left edge is still black, so the frame is one pixel wide.
    EXPECT_EQ (image.getPixelAt (1, 20), juce::Colours::black);
    EXPECT_GT (brightPixelsIn (image, { 15, 12, 30, 16 }), 10);   // "88" in the middle
    // Without a caption, the band near the top stays dark.
    EXPECT_EQ (brightPixelsIn (image, { 2, 2, 56, 8 }), 0);

    // A caption takes the top 14 pixels and pushes the value down.
    field.setCaption ("Len");
    image = paintField();
    // With a caption, the top band now holds bright caption pixels.
    EXPECT_GT (brightPixelsIn (image, { 2, 2, 56, 14 }), 5);
}
