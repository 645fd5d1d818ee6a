/*
 * Gives tests a play head whose position they set directly: getPosition reports nothing while
 * hasPosition is false, otherwise the stored info, which setPlaying and setStopped rebuild whole.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A play head whose position the test sets before each block.
class ScriptedPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        return info;
    }

    void setPlaying (double ppq, double bpm = 120.0)
    {
        hasPosition = true;
        // Resetting first drops fields an earlier call or direct edit left, so a stopped position
        // carries no tempo.
        info = {};
        info.setIsPlaying (true);
        info.setBpm (bpm);
        info.setPpqPosition (ppq);
    }

    void setStopped (double ppq)
    {
        hasPosition = true;
        info = {};
        info.setIsPlaying (false);
        info.setPpqPosition (ppq);
    }

    bool hasPosition = true;
    PositionInfo info;
};
