#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A small numeric field changed by dragging the mouse up or down over it (one
// interval per 4 pixels); a double click restores the default value. It cannot
// be edited by typing. From the keyboard, the up and down arrow keys change it
// by one interval (one semitone when it shows a note name); to a screen reader
// it is a slider with its range, and its value as shown plus its unit.
class DraggableNumberLabel : public juce::Label
{
public:
    DraggableNumberLabel();
    ~DraggableNumberLabel() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    void setRange (double newMin, double newMax, double newInterval);
    void setValue (double newValue, juce::NotificationType notification);
    double getValue() const noexcept { return value; }
    void setDefaultValue (double newDefault);
    void setFontHeight (float newHeight);
    void setCaption (const juce::String& newCaption);
    void enableNoteNameDisplay();

    // The word a screen reader says after the value ("steps", "seconds");
    // none for a note name.
    void setAccessibleUnit (const juce::String& newUnit) { accessibleUnit = newUnit; }

    // The value as a screen reader says it: the text shown, then the unit.
    juce::String getAccessibleValueText() const;

    // One step of the keyboard and of a screen reader's increment: the
    // interval, or a semitone for a note name.
    double getKeyboardStep() const noexcept;

    double value = 0.0;
    double minValue = 0.0;
    double maxValue = 100.0;
    double interval = 1.0;
    double dragStartValue = 0.0;
    int dragStartScreenY = 0;
    bool isDragging = false;
    bool showsNoteName = false;
    double defaultValue = 0.0;
    float fontHeight = 14.0f;
    juce::String caption;
    juce::String accessibleUnit;

    std::function<void (double)> onValueChange;

private:
    double clampToRange (double x) const noexcept;
    void updateText();

    // Shows a value already in range and reports it to onValueChange, when
    // it differs from the current one.
    void applyValue (double newValue);

    // A new value from the keyboard or a screen reader: rounded to the step,
    // clamped, then applied.
    void changeValueTo (double newValue);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DraggableNumberLabel)
};
