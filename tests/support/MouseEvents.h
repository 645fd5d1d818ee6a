/*
 * Builds juce::MouseEvent values from the desktop's main mouse source, with the target as both
 * event and originating component, so tests can call a component's mouse handlers directly without
 * real input.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Mouse events built in the test and handed straight to a component's
// handlers, at local coordinates (x, y).
namespace mouse
{
inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys shiftLeft { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier };
inline const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };

// The position also serves as the mouse-down position, with the same time for both; clicks sets
// the click count, for example 2 for a double click.
inline juce::MouseEvent at (juce::Component& target, int x, int y, juce::ModifierKeys mods = leftButton, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> position ((float) x, (float) y);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &target, &target, now, position, now, clicks, false);
}
} // namespace mouse
