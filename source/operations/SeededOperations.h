#pragma once

#include "processor/PluginProcessor.h"

// The random pattern operations with the generator passed in.
//
// The processor's public methods create a fresh, clock-seeded juce::Random for
// every call and forward to these; tests pass a seeded generator instead to
// replay an exact sequence of draws.
namespace velmarino::seeded
{
// The five notes a new instance starts with: pitches within the grid's rows
// from 36 up (36..84), starts anywhere but on the loop's last step, 1..3 steps
// long. Per note the draws are pitch, start, length, in that order.
std::vector<Note> initialPattern (juce::Random&, int totalSteps);

void generateRandomNotes (VelmarinoAudioProcessor&, juce::Random&, int a, int b, int count, int length, bool mono);
void addRandomNotes (VelmarinoAudioProcessor&, juce::Random&, int a, int b, int count, int length, bool mono);
void generateBassLine (VelmarinoAudioProcessor&, juce::Random&, VelmarinoAudioProcessor::BassTemplate, int a, int b);

void randomizePitches (VelmarinoAudioProcessor&, juce::Random&, int a, int b);
void randomizeBassPitches (VelmarinoAudioProcessor&, juce::Random&, int a, int b);
void randomizeTiming (VelmarinoAudioProcessor&, juce::Random&, int a, int b);
void randomizeBassTiming (VelmarinoAudioProcessor&, juce::Random&, int a, int b);
void thinNotes (VelmarinoAudioProcessor&, juce::Random&, int a, int b);
} // namespace velmarino::seeded
