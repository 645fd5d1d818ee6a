#pragma once

#include "RelaxedAtomic.h"

#include <juce_audio_basics/juce_audio_basics.h>

// The one sound of the built-in synthesiser: it applies to every note on
// every channel.
struct SineWaveSound : public juce::SynthesiserSound
{
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

// One voice of the built-in synthesiser: an oscillator (sine, triangle, square
// or sawtooth) through a linear attack-decay-sustain-release envelope.
//
// The setting copies are written by the processor on the message thread and
// read here on the audio thread, hence relaxed atomics.
struct SineWaveVoice : public juce::SynthesiserVoice
{
    enum EnvelopeStage
    {
        idle = 0,
        attack = 1,
        decay = 2,
        sustain = 3,
        release = 4
    };

    enum Waveform
    {
        sine = 0,
        triangle = 1,
        square = 2,
        sawtooth = 3
    };

    SineWaveVoice() = default;
    ~SineWaveVoice() override = default;

    bool canPlaySound (juce::SynthesiserSound* sound) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* sound, int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    double phase = 0.0;
    double phaseDelta = 0.0;
    double outputLevel = 0.0;
    RelaxedAtomic<juce::int32> waveformType { sine };
    RelaxedAtomic<float> attackTime { 0.01f };
    RelaxedAtomic<float> decayTime { 0.1f };
    RelaxedAtomic<float> sustainLevel { 0.7f };
    RelaxedAtomic<float> releaseTime { 0.2f };
    RelaxedAtomic<juce::int32> pitchShiftSemitones { 0 };
    RelaxedAtomic<float> volumeLevel { 0.4f };
    juce::int32 envelopeStage = idle;
    double envelopeLevel = 0.0;
    double envelopeIncrement = 0.0;
    juce::int32 stageSamplesLeft = 0;

private:
    // The stage length of a time setting: the float widened to double, times
    // the sample rate, truncated.
    int samplesFor (float seconds) const noexcept;
    void enterDecay() noexcept;
    void endNote() noexcept;
    double waveformValue() const noexcept;

    JUCE_LEAK_DETECTOR (SineWaveVoice)
};
