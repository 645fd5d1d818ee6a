#pragma once

// Every difference between the framework versions we build against (the
// packaged JUCE 7 here, JUCE 8 for release builds) lives in this header.

#include <juce_graphics/juce_graphics.h>

namespace velmarino::compat
{
// A plain font of the default typeface with the given height.
inline juce::Font makeFont (float height)
{
   #if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions().withHeight (height));
   #else
    return juce::Font (height);
   #endif
}

// The width of a single line of text set in the given font, as a glyph
// arrangement measures it (whitespace included).
inline float singleLineTextWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}
} // namespace velmarino::compat
