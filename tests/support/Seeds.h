#pragma once

#include <juce_core/juce_core.h>

// Well-mixed seeds: juce::Random's first outputs for small seeds are small.
inline juce::int64 seedFor (juce::int64 index)
{
    juce::Random mixer (index);
    mixer.nextInt();
    mixer.nextInt();
    return mixer.nextInt64();
}
