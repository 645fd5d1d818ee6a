#include "widgets/CustomComboBoxLookAndFeel.h"

juce::Font CustomComboBoxLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return juce::LookAndFeel_V4::getComboBoxFont (box);
}

void CustomComboBoxLookAndFeel::drawGroupComponentOutline (juce::Graphics& g, int width, int height, const juce::String& text,
                                                           const juce::Justification& position, juce::GroupComponent& group)
{
    juce::LookAndFeel_V4::drawGroupComponentOutline (g, width, height, text, position, group);
}
