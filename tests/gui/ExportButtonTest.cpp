// The export button, driven through the window system's own mouse dispatch
// (the button sits in a desktop window; needs an X display).

#include "widgets/DraggableExportButton.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <vector>

namespace
{
const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };

class ExportButtonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        button.setSize (120, 30);
        button.addToDesktop (0);
        button.setVisible (true);
        peer = button.getPeer();
        ASSERT_NE (peer, nullptr);

        button.onClick = [this] { events.push_back ("click"); };
        button.onDragStart = [this] { events.push_back ("drag"); };
        button.onMouseRelease = [this] { events.push_back ("release"); };
    }

    void TearDown() override
    {
        button.removeFromDesktop();
    }

    void send (float x, float y, juce::ModifierKeys mods)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { x, y }, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
        time += 30;
    }

    // Moves in, presses at the first point, drags through the others with the
    // button held, and releases at the last one.
    void gesture (std::initializer_list<juce::Point<float>> path)
    {
        time += 2000;   // never part of a double click with the previous gesture
        const auto first = *path.begin();
        send (first.x, first.y, {});
        send (first.x, first.y, leftButton);
        for (auto p : path)
            send (p.x, p.y, leftButton);
        const auto last = *(path.end() - 1);
        send (last.x, last.y, {});
    }

    juce::ScopedJuceInitialiser_GUI gui;
    DraggableExportButton button { "main midi" };
    juce::ComponentPeer* peer = nullptr;
    juce::int64 time = juce::Time::currentTimeMillis();
    std::vector<std::string> events;
};

using Events = std::vector<std::string>;
} // namespace

TEST_F (ExportButtonTest, IsATextButtonNamedByItsText)
{
    EXPECT_EQ (button.getButtonText(), "main midi");
    EXPECT_EQ (button.getName(), "main midi");
    EXPECT_FALSE (button.dragStarted);
}

TEST_F (ExportButtonTest, ClickWithoutDragGivesClickThenRelease)
{
    gesture ({ { 20, 15 } });
    EXPECT_EQ (events, (Events { "click", "release" }));
}

TEST_F (ExportButtonTest, PressDragReleaseGivesOneDragStartAndOneRelease)
{
    // The drag ends over the button, so the base class may count it as a click
    // too; the click then comes before the release.
    gesture ({ { 20, 15 }, { 30, 15 }, { 45, 16 }, { 60, 18 }, { 80, 15 } });

    EXPECT_EQ (std::count (events.begin(), events.end(), "drag"), 1);
    EXPECT_EQ (std::count (events.begin(), events.end(), "release"), 1);
    EXPECT_EQ (events.front(), "drag");
    EXPECT_EQ (events.back(), "release");
    EXPECT_LE (std::count (events.begin(), events.end(), "click"), 1);
    EXPECT_FALSE (button.dragStarted);

    // A new press can start a new drag.
    events.clear();
    gesture ({ { 20, 15 }, { 40, 15 }, { 60, 15 } });
    EXPECT_EQ (std::count (events.begin(), events.end(), "drag"), 1);
    EXPECT_EQ (events.back(), "release");
}

TEST_F (ExportButtonTest, DragLeavingTheButtonIsNoClick)
{
    gesture ({ { 20, 15 }, { 60, 15 }, { 300, 200 } });
    EXPECT_EQ (events, (Events { "drag", "release" }));
}

TEST_F (ExportButtonTest, WithoutDragStartCallbackADragIsOnlyTheBaseClassHandling)
{
    button.onDragStart = nullptr;
    gesture ({ { 20, 15 }, { 60, 15 }, { 90, 15 } });
    EXPECT_EQ (std::count (events.begin(), events.end(), "drag"), 0);
    EXPECT_FALSE (button.dragStarted);
    EXPECT_EQ (events.back(), "release");
}
