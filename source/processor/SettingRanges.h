#pragma once

#include <juce_core/juce_core.h>

// The ranges the processor's setters keep its settings in. The setters, the
// voices' copies and the saved-state reader all clamp through these.
namespace settingRanges
{
constexpr int minLoopSteps = 16;
constexpr int maxLoopSteps = 128;
constexpr int lowestMinMidiNote = 29;
constexpr int maxPitch = 127;

inline int loopLength (int steps)           { return juce::jlimit (minLoopSteps, maxLoopSteps, steps); }
inline int pitch (int midiNote)             { return juce::jlimit (0, maxPitch, midiNote); }
inline int minMidiNote (int midiNote)       { return juce::jlimit (lowestMinMidiNote, maxPitch, midiNote); }
inline int maxMidiNote (int midiNote)       { return pitch (midiNote); }
inline float envelopeTime (float seconds)   { return juce::jlimit (0.0f, 5.0f, seconds); }
inline float sustainLevel (float level)     { return juce::jlimit (0.0f, 1.0f, level); }
inline int pitchShift (int semitones)       { return juce::jlimit (-24, 48, semitones); }
inline float volumeLevel (float level)      { return juce::jlimit (0.0f, 2.0f, level); }
} // namespace settingRanges
