#include "PluginProcessor.h"

void VelmarinoAudioProcessor::getStateInformation (juce::MemoryBlock&) {}

void VelmarinoAudioProcessor::setStateInformation (const void*, int) {}
