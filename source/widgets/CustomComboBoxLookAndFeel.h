#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The standard dark look, with a 10-pixel combo-box font and group frames drawn
// as a thin rounded outline with a white title set into the top edge.
class CustomComboBoxLookAndFeel : public juce::LookAndFeel_V4
{
public:
    CustomComboBoxLookAndFeel() = default;
    ~CustomComboBoxLookAndFeel() override = default;

    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    void drawGroupComponentOutline (juce::Graphics& g, int width, int height, const juce::String& text,
                                    const juce::Justification& position, juce::GroupComponent& group) override;
};
