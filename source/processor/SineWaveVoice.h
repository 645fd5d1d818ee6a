#pragma once

#include "RelaxedAtomic.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

// The voice's four waveforms as functions of an oscillator phase in radians,
// for any phase from 0 up to a few hundred cycles. They call no library
// function and choose no value by a branch (a compiler that keeps
// floating-point exceptions exact will not turn such choices into selects),
// so a loop filling a block with one of them vectorises; and they give the
// same result on every platform: plain additions and multiplications in a
// fixed order.
namespace VoiceWaveform
{
constexpr double pi = juce::MathConstants<double>::pi;
constexpr double twoPi = juce::MathConstants<double>::twoPi;
constexpr double cyclesPerRadian = 1.0 / twoPi;

// The phase in cycles less the nearest whole number, -0.5..0.5 (adding and
// removing 1.5 * 2^52 rounds to an integer).
inline double centredCycles (double phase) noexcept
{
    constexpr double roundingOffset = 6755399441055744.0;
    const auto cycles = phase * cyclesPerRadian;
    return cycles - ((cycles + roundingOffset) - roundingOffset);
}

// The phase in cycles less its whole cycles, 0..1.
inline double cycleFraction (double phase) noexcept
{
    const auto cycles = phase * cyclesPerRadian;
    return cycles - static_cast<double> (static_cast<int> (cycles));
}

// sin (phase) within 1e-8: the phase is folded onto a quarter cycle around 0,
// where sin (2π x) is an odd polynomial of degree 9 fitted to it.
inline double sine (double phase) noexcept
{
    const auto centred = centredCycles (phase);
    const auto size = std::abs (centred);
    // sin (2π x) = sin (2π (0.5 - x)): fold [0.25, 0.5] onto [0, 0.25].
    const auto x = std::copysign (std::min (size, 0.5 - size), centred);
    const auto x2 = x * x;
    return x * ((((39.7598270853191 * x2 - 76.58117264427872) * x2 + 81.60247636892518) * x2
                 - 41.34168061334652) * x2 + 6.283185280154407);
}

// 1 where sin (phase) > 0, else -1: within the first half of a cycle, its
// start and middle excluded.
inline double square (double phase) noexcept
{
    const auto centred = centredCycles (phase);
    const auto positive = static_cast<int> (centred > 0.0) & static_cast<int> (centred < 0.5);
    return positive != 0 ? 1.0 : -1.0;
}

// 4p - 1 in the first half of the cycle, 3 - 4p in the second.
inline double triangle (double phase) noexcept { return 1.0 - std::abs (4.0 * cycleFraction (phase) - 2.0); }

inline double sawtooth (double phase) noexcept { return cycleFraction (phase) * 2.0 - 1.0; }
} // namespace VoiceWaveform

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

    // The phase at the start of the current stretch of phaseStepsPerUpdate
    // samples of the note, in [0, 2π): it is brought up to date once a
    // stretch, and wraps, so its precision does not wear away over a long note.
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
    // A block is rendered in runs, through buffers on the stack. Within a
    // run every value is computed from a fixed start instead of being summed
    // sample by sample: the sample's phase from `phase` and its step count
    // since, the envelope level from the stage's start level and its sample
    // count. So no chain of additions holds the loops back, and the samples
    // do not depend on where blocks begin.
    static constexpr int phaseStepsPerUpdate = 128;

    // Phase steps taken since `phase` was last brought up to date.
    juce::int32 pendingPhaseSteps = 0;
    // The envelope level when the current ramp began, and its samples since.
    double stageStartLevel = 0.0;
    juce::int32 stageSamplesDone = 0;

    // The stage length of a time setting: the float widened to double, times
    // the sample rate, truncated.
    int samplesFor (float seconds) const noexcept;
    void enterDecay() noexcept;
    // Starts a ramp from the current level.
    void startRamp (double increment) noexcept;
    void endNote() noexcept;
    // Steps the current attack, decay or release ramp from sample i on, as
    // long as the run lasts; true when the stage ended on sample i.
    template <typename StageEnds>
    bool ramp (double* levels, int& i, int numSamples, StageEnds stageEnds) noexcept;
    // Advances the envelope by up to numSamples samples, writing the level of
    // each; returns how many samples sound (fewer when the note ends).
    int advanceEnvelope (double* levels, int numSamples) noexcept;

    JUCE_LEAK_DETECTOR (SineWaveVoice)
};
