#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The host's transport as the plug-in sees it when loaded as LV2.
//
// An LV2 host sends the transport (time:Position) only when it changes in a
// way the plug-in cannot foresee: a start, a stop, a relocation, a new tempo.
// The framework's LV2 client gives a position only for the block that carried
// one, and none for the blocks in between; so this keeps the latest position
// and moves it on by every block, as LV2 plug-ins are expected to. The
// client also ignores time:barBeat, so from a host that sends bars and beats
// within the bar but no time:beat (jalv, for one), the beat position is taken
// from the reported frame at the reported tempo.
//
// Audio thread only; no allocation.
class LV2Transport
{
public:
    using PositionInfo = juce::AudioPlayHead::PositionInfo;

    // The position for a block of `numSamples`, from what the play head
    // reported for it (nothing, in most blocks).
    juce::Optional<PositionInfo> follow (const juce::Optional<PositionInfo>& reported, int numSamples, double sampleRate) noexcept;

    // Forgets the transport, for example when playback is prepared anew.
    void reset() noexcept;

private:
    juce::Optional<PositionInfo> latest;
    int previousBlockLength = 0;
};
