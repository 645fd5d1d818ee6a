#pragma once

#include "processor/PluginProcessor.h"

// Placeholder window until the real editor lands.
class VelmarinoAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit VelmarinoAudioProcessorEditor (VelmarinoAudioProcessor& processorToEdit)
        : juce::AudioProcessorEditor (processorToEdit)
    {
        setSize (700, 500);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    }
};
