/*
 * Keeps the value, range, interval and default in public fields. Every change to the value passes
 * through updateText, which sets the label text and tells any accessibility handler. Drags, arrow
 * keys and screen-reader changes all clamp to minValue..maxValue and snap to the interval or a
 * semitone. applyValue reports only changes, mouseUp reports the final value of a drag, and a
 * double click jumps to the default. paint draws its own frame, optional caption and centred text.
 */
#include "widgets/DraggableNumberLabel.h"

#include "JuceCompat.h"

#include <cmath>

namespace
{
// Rounds halves away from zero.
double roundHalfAway (double x) noexcept { return std::round (x); }

// One unit (or one interval) for every 4 pixels of vertical movement.
constexpr double unitsPerPixel = 0.25;
// All three colours are white: the frame is the most transparent, the caption partly transparent,
// and the value text opaque.
const juce::Colour frameColour { 0x4CFFFFFF };
const juce::Colour captionColour { 0xCCFFFFFF };
const juce::Colour textColour { 0xFFFFFFFF };
} // namespace

DraggableNumberLabel::DraggableNumberLabel()
    : juce::Label ({}, {})
{
    // No text editor ever opens, so the value changes only by mouse, keys or accessibility.
    setEditable (false, false, false);
    // Focus is needed for keyPressed to receive the arrow keys.
    setWantsKeyboardFocus (true);
    setJustificationType (juce::Justification::centred);
    setColour (juce::Label::textColourId, textColour);
    updateText();
}

DraggableNumberLabel::~DraggableNumberLabel() = default;

//==============================================================================
double DraggableNumberLabel::clampToRange (double x) const noexcept
{
    return x < minValue ? minValue : std::min (x, maxValue);
}

void DraggableNumberLabel::updateText()
{
    juce::String text;

    // With note names on, a value of 60 shows as "C3" (middle C is octave 3). Otherwise a whole
    // number within 0.001 shows without decimals only when the interval is at least 1, so 3.0004
    // with interval 1 shows "3". Any other value shows two decimals, so 2.5 with interval 0.5
    // shows "2.50".
    if (showsNoteName)
        text = juce::MidiMessage::getMidiNoteName ((int) roundHalfAway (value), true, true, 3);
    else if (interval >= 1.0 && std::abs (value - roundHalfAway (value)) < 0.001)
        text = juce::String ((juce::int64) roundHalfAway (value));
    else
        text = juce::String (value, 2);

    setText (text, juce::dontSendNotification);

    // The handler exists only once accessibility has asked for it, so it may be null here.
    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
}

//==============================================================================
void DraggableNumberLabel::setRange (double newMin, double newMax, double newInterval)
{
    minValue = newMin;
    maxValue = newMax;
    interval = newInterval;
    // A new range re-clamps the current value but never calls onValueChange.
    value = clampToRange (value);
    updateText();
}

void DraggableNumberLabel::setValue (double newValue, juce::NotificationType notification)
{
    value = clampToRange (newValue);
    updateText();

    // Only juce::sendNotification reports the change; the sync and async notification types do
    // not.
    if (notification == juce::sendNotification && onValueChange)
        onValueChange (value);
}

void DraggableNumberLabel::setDefaultValue (double newDefault)
{
    // The default is not clamped here. It is clamped when a double click applies it.
    defaultValue = newDefault;
}

void DraggableNumberLabel::setFontHeight (float newHeight)
{
    fontHeight = newHeight;
    repaint();
}

void DraggableNumberLabel::setCaption (const juce::String& newCaption)
{
    caption = newCaption;
    repaint();
}

void DraggableNumberLabel::enableNoteNameDisplay()
{
    showsNoteName = true;
    updateText();
    repaint();
}

//==============================================================================
void DraggableNumberLabel::mouseDown (const juce::MouseEvent& event)
{
    // Only an enabled left-button press starts a drag. Other presses leave isDragging unchanged.
    if (! isEnabled() || ! event.mods.isLeftButtonDown())
        return;

    dragStartValue = value;
    dragStartScreenY = event.getScreenY();
    isDragging = true;
}

void DraggableNumberLabel::mouseDrag (const juce::MouseEvent& event)
{
    if (! isEnabled() || ! isDragging)
        return;

    // Screen y grows downward, so moving up gives a positive distance. Screen coordinates keep the
    // distance steady if the component moves.
    const auto distance = (double) (dragStartScreenY - event.getScreenY());
    double v;

    if (showsNoteName)
    {
        // For a note name, one semitone per 4 pixels: 12 pixels up from 60 gives 63.
        v = roundHalfAway (distance * unitsPerPixel + dragStartValue);
    }
    else
    {
        // With interval 0.5, 8 pixels up from 2.0 gives 0.5 × 0.25 × 8 + 2.0 = 3.0. That is then
        // snapped to a multiple of 0.5. A non-positive interval skips the snapping.
        v = interval * unitsPerPixel * distance + dragStartValue;

        if (interval > 0.0)
            v = roundHalfAway (v / interval) * interval;
    }

    // applyValue ignores equal values, so mouse events that land on the same snapped step do not
    // call onValueChange again.
    applyValue (clampToRange (v));
}

void DraggableNumberLabel::mouseUp (const juce::MouseEvent&)
{
    // A release without an accepted press does nothing. After a drag, onValueChange gets the final
    // value once more, even if the last drag event already reported it.
    if (! isDragging)
        return;

    isDragging = false;

    if (onValueChange)
        onValueChange (value);
}

void DraggableNumberLabel::mouseDoubleClick (const juce::MouseEvent&)
{
    // Both at zero is the only case skipped. Otherwise the default is applied and reported even
    // when the value already equals it.
    if (defaultValue == 0.0 && value == 0.0)
        return;

    value = clampToRange (defaultValue);
    updateText();

    if (onValueChange)
        onValueChange (value);
}

//==============================================================================
void DraggableNumberLabel::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    g.setColour (frameColour);
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h), 1.0f);

    // This is a 2-pixel margin inside the frame, floored at zero for very small components.
    const auto tw = (float) std::max (0, w - 4);
    auto th = (float) std::max (0, h - 4);
    auto ty = 2.0f;

    if (caption.isNotEmpty())
    {
        // The caption takes at most 14 pixels from the top of the text area. For a height of 40:
        // th = 36, the caption takes 14, and the value text gets 22 pixels starting at y = 16.
        const auto ch = std::min (14.0f, th);
        g.setColour (captionColour);
        g.setFont (velmarino::compat::makeFont (10.0f));
        g.drawText (caption, juce::Rectangle<float> (2.0f, 2.0f, tw, ch), juce::Justification::centred, false);
        th -= ch;
        ty = ch + 2.0f;
    }

    g.setColour (textColour);
    g.setFont (velmarino::compat::makeFont (fontHeight));
    g.drawText (getText(), juce::Rectangle<float> (2.0f, ty, tw, th), juce::Justification::centred, false);
}

//==============================================================================
double DraggableNumberLabel::getKeyboardStep() const noexcept
{
    // A non-positive interval still steps by 1 so that the arrow keys always move the value.
    return showsNoteName || interval <= 0.0 ? 1.0 : interval;
}

void DraggableNumberLabel::applyValue (double newValue)
{
    // The comparison is exact, so an equal value neither rewrites the text nor calls
    // onValueChange.
    if (newValue == value)
        return;

    value = newValue;
    updateText();

    if (onValueChange)
        onValueChange (value);
}

void DraggableNumberLabel::changeValueTo (double newValue)
{
    const auto step = getKeyboardStep();
    // With step 0.5, a request for 2.3 gives round(4.6) × 0.5 = 2.5. Snapping counts from zero,
    // not from minValue, and only then is the value clamped.
    applyValue (clampToRange (roundHalfAway (newValue / step) * step));
}

bool DraggableNumberLabel::keyPressed (const juce::KeyPress& key)
{
    // Keys with modifiers and all other keys return false, so they fall through to other key
    // handlers.
    if (! isEnabled() || key.getModifiers().isAnyModifierKeyDown())
        return false;

    if (key.isKeyCode (juce::KeyPress::upKey) || key.isKeyCode (juce::KeyPress::downKey))
    {
        const auto direction = key.isKeyCode (juce::KeyPress::upKey) ? 1.0 : -1.0;
        changeValueTo (value + direction * getKeyboardStep());
        return true;
    }

    return false;
}

juce::String DraggableNumberLabel::getAccessibleValueText() const
{
    // With the unit "steps", a shown "3" is read as "3 steps".
    return accessibleUnit.isEmpty() ? getText() : getText() + " " + accessibleUnit;
}

std::unique_ptr<juce::AccessibilityHandler> DraggableNumberLabel::createAccessibilityHandler()
{
    // A ranged value that a screen reader can read, step and set, in the
    // field's own interval and range.
    struct FieldValue : juce::AccessibilityValueInterface
    {
        explicit FieldValue (DraggableNumberLabel& f) : field (f) {}

        // Disabled fields are reported as read-only to screen readers.
        bool isReadOnly() const override { return ! field.isEnabled(); }
        double getCurrentValue() const override { return field.getValue(); }
        juce::String getCurrentValueAsString() const override { return field.getAccessibleValueText(); }
        void setValue (double newValue) override { field.changeValueTo (newValue); }
        // A string that is not a number converts to 0, which is then stepped and clamped like any
        // other value.
        void setValueAsString (const juce::String& newValue) override { setValue (newValue.getDoubleValue()); }

        AccessibleValueRange getRange() const override
        {
            // The range is read from the public fields on every request, so later setRange calls
            // show up without rebuilding the handler.
            return { { field.minValue, field.maxValue }, field.getKeyboardStep() };
        }

        DraggableNumberLabel& field;
    };

    // The handler exposes a slider role with no actions, only the value interface above.
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::slider, juce::AccessibilityActions{},
        juce::AccessibilityHandler::Interfaces { std::make_unique<FieldValue> (*this) });
}
