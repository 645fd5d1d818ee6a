#pragma once

#include <juce_core/juce_core.h>

// rand(n): the draw juce::Random::nextInt (n) makes, floor (x * n / 2^32) of the
// generator's next 32-bit output. Unlike the framework's own call it accepts a
// bound of 0 (or less): the draw is still consumed and yields 0.
inline int randomInt (juce::Random& random, int bound) noexcept
{
    const auto bits = static_cast<juce::uint32> (random.nextInt());
    if (bound <= 0)
        return 0;
    return static_cast<int> ((static_cast<juce::uint64> (bits) * static_cast<juce::uint64> (bound)) >> 32);
}
