/*
 * Supplies the combo-box font and draws each group frame as one stroked, open, rounded path. The
 * path's gap in the top edge is sized to the title, which is then drawn in white inside that gap.
 */
#include "widgets/CustomComboBoxLookAndFeel.h"

#include "JuceCompat.h"

#include <algorithm>

juce::Font CustomComboBoxLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return velmarino::compat::makeFont (10.0f);
}

void CustomComboBoxLookAndFeel::drawGroupComponentOutline (juce::Graphics& g, int width, int height, const juce::String& text,
                                                           const juce::Justification& position, juce::GroupComponent& group)
{
    constexpr float indent = 3.0f;

    const auto font = velmarino::compat::makeFont (14.0f);
    const auto textH = font.getHeight();

    // The top edge runs through the middle of the title's height. The frame is inset by `indent`
    // on both sides.
    const auto y = textH / 2.0f;
    const auto w = (float) width - 2.0f * indent;
    const auto h = (float) height - textH;
    const auto bottom = (float) height - y;
    const auto left = indent;
    const auto right = (float) width - indent;
    // The corner size is at most 5 and at most half the frame's width and height, so opposite
    // corners never overlap. For example, a frame 200 wide and 8 high (with a title 14 high) has h
    // = -6 here, which gives a negative corner size.
    const auto cs = std::min ({ 5.0f, w / 2.0f, h / 2.0f });

    // The title width is cut to whole pixels before it places the gap and the text box.
    const auto textW = (float) (int) velmarino::compat::singleLineTextWidth (font, text);

    // For a left title with cs = 5, textX = 5 + 4 + 3 = 12. A centred title sits in the middle of
    // the straight part of the top edge. A right title ends 4 pixels before the right corner.
    float textX;
    if (position.testFlags (juce::Justification::horizontallyCentred))
        textX = (w - 2.0f * cs) / 2.0f + cs - textW / 2.0f;
    else if (position.testFlags (juce::Justification::right))
        textX = w - cs - 4.0f - textW;
    else
        textX = cs + 4.0f;

    textX += indent;

    // An open path round the frame, leaving a gap in the top edge for the title.
    juce::Path outline;
    // The path starts at the title's left edge and ends 4 pixels past its right edge, so the top
    // edge stays open under the title.
    outline.startNewSubPath (textX, y);
    outline.lineTo (left + cs, y);
    outline.quadraticTo (left, y, left, y + cs);
    outline.lineTo (left, bottom - cs);
    outline.quadraticTo (left, bottom, left + cs, bottom);
    outline.lineTo (right - cs, bottom);
    outline.quadraticTo (right, bottom, right, bottom - cs);
    outline.lineTo (right, y + cs);
    outline.quadraticTo (right, y, right - cs, y);
    outline.lineTo (textX + textW + 4.0f, y);

    g.setColour (group.findColour (juce::GroupComponent::outlineColourId));
    g.strokePath (outline, juce::PathStrokeType (2.0f));

    g.setColour (juce::Colour (0xFFFFFFFF));
    g.setFont (font);
    // The text box starts at the gap's left edge and is 8 pixels wider than the measured text. It
    // spans the title's full height from the top of the component.
    g.drawText (text, juce::Rectangle<int> (juce::roundToInt (textX), 0, juce::roundToInt (textW + 8.0f), juce::roundToInt (textH)),
                juce::Justification::centredLeft, false);
}
