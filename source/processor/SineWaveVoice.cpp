#include "SineWaveVoice.h"

#include <cmath>

bool SineWaveVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<SineWaveSound*> (sound) != nullptr;
}

int SineWaveVoice::samplesFor (float seconds) const noexcept
{
    const auto samples = static_cast<double> (seconds) * getSampleRate();
    // A non-finite or absurd product (no sample rate yet, a damaged setting)
    // skips the stage instead of overflowing the counter.
    if (! std::isfinite (samples) || samples <= 0.0)
        return 0;
    return samples >= 2147483647.0 ? std::numeric_limits<int>::max() : static_cast<int> (samples);
}

void SineWaveVoice::startNote (int midiNoteNumber, float, juce::SynthesiserSound*, int)
{
    phase = 0.0;
    pendingPhaseSteps = 0;
    outputLevel = volumeLevel.load();

    const auto note = juce::jlimit (0, 127, midiNoteNumber + pitchShiftSemitones.load());
    const auto frequency = 440.0 * std::pow (2.0, (note - 69) / 12.0);
    const auto sampleRate = getSampleRate();
    phaseDelta = sampleRate > 0.0 ? frequency / sampleRate * juce::MathConstants<double>::twoPi : 0.0;

    envelopeLevel = 0.0;
    envelopeStage = attack;
    stageSamplesLeft = samplesFor (attackTime.load());

    if (stageSamplesLeft > 0)
    {
        startRamp (1.0 / stageSamplesLeft);
    }
    else
    {
        envelopeLevel = 1.0;
        enterDecay();
    }
}

void SineWaveVoice::enterDecay() noexcept
{
    envelopeStage = decay;
    stageSamplesLeft = samplesFor (decayTime.load());

    if (stageSamplesLeft > 0)
    {
        startRamp ((sustainLevel.load() - 1.0) / stageSamplesLeft);
    }
    else
    {
        envelopeLevel = sustainLevel.load();
        envelopeStage = sustain;
    }
}

void SineWaveVoice::startRamp (double increment) noexcept
{
    envelopeIncrement = increment;
    stageStartLevel = envelopeLevel;
    stageSamplesDone = 0;
}

void SineWaveVoice::stopNote (float, bool allowTailOff)
{
    if (! allowTailOff)
    {
        endNote();
        return;
    }

    if (envelopeStage == release || envelopeStage == idle)
        return;

    envelopeStage = release;
    stageSamplesLeft = samplesFor (releaseTime.load());

    if (stageSamplesLeft > 0)
        startRamp (-envelopeLevel / stageSamplesLeft);
    else
        endNote();
}

void SineWaveVoice::endNote() noexcept
{
    clearCurrentNote();
    phaseDelta = 0.0;
    envelopeStage = idle;
    envelopeLevel = 0.0;
}

namespace
{
// x brought into [0, 2π); a value that is not finite becomes 0.
double wrappedPhase (double x) noexcept
{
    using VoiceWaveform::twoPi;

    if (x >= 0.0 && x < twoPi)
        return x;
    if (! std::isfinite (x))
        return 0.0;

    auto wrapped = std::fmod (x, twoPi);
    if (wrapped < 0.0)
        wrapped += twoPi;
    return wrapped < twoPi ? wrapped : 0.0;
}

// One run of samples: the waveform at each phase, narrowed to a float, times
// the voice's level and the envelope, computed in double and stored as float.
template <typename Waveform>
void shapeRun (Waveform waveform, const double* phases, const double* levels, double outputLevel,
               float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto w = static_cast<float> (waveform (phases[i]));
        samples[i] = static_cast<float> (static_cast<double> (w) * outputLevel * levels[i]);
    }
}
} // namespace

template <typename StageEnds>
bool SineWaveVoice::ramp (double* levels, int& i, int numSamples, StageEnds stageEnds) noexcept
{
    // Local copies: the compiler cannot keep fields in registers across the
    // stores into levels, which might alias them.
    const auto startLevel = stageStartLevel, increment = envelopeIncrement;
    auto level = envelopeLevel;
    auto done = stageSamplesDone, samplesLeft = stageSamplesLeft;
    auto ended = false;

    for (; i < numSamples; ++i)
    {
        level = startLevel + static_cast<double> (++done) * increment;
        // The count goes down only when the level has not ended the stage.
        if (stageEnds (level) || --samplesLeft < 1)
        {
            ended = true;
            break;
        }
        levels[i] = level;
    }

    envelopeLevel = level;
    stageSamplesDone = done;
    stageSamplesLeft = samplesLeft;
    return ended;
}

int SineWaveVoice::advanceEnvelope (double* levels, int numSamples) noexcept
{
    int i = 0;

    while (i < numSamples)
    {
        switch (envelopeStage)
        {
            case attack:
                if (ramp (levels, i, numSamples, [] (double level) { return level >= 1.0; }))
                {
                    envelopeLevel = 1.0;
                    enterDecay();
                    levels[i++] = envelopeLevel;
                }
                break;

            case decay:
            {
                const double target = sustainLevel.load();
                if (ramp (levels, i, numSamples, [target] (double level) { return level <= target; }))
                {
                    envelopeLevel = target;
                    envelopeStage = sustain;
                    levels[i++] = envelopeLevel;
                }
                break;
            }

            case release:
                if (ramp (levels, i, numSamples, [] (double level) { return level <= 0.0; }))
                {
                    endNote();   // the sample that ends the note is silent
                    return i;
                }
                break;

            case sustain:
                // Nothing changes the level until the note is stopped.
                std::fill (levels + i, levels + numSamples, envelopeLevel);
                return numSamples;

            default:
                return i;
        }
    }

    return numSamples;
}

void SineWaveVoice::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    // A phase or step set from outside [0, 2π) (a step that large comes only
    // from a very low sample rate) is brought into it first.
    phase = wrappedPhase (phase);
    const auto step = wrappedPhase (phaseDelta);

    while (numSamples > 0 && phaseDelta != 0.0 && envelopeStage != idle)
    {
        double phases[phaseStepsPerUpdate], levels[phaseStepsPerUpdate];
        float samples[phaseStepsPerUpdate];

        // A run ends at the latest where `phase` is brought up to date.
        const auto runLength = juce::jmin (numSamples, phaseStepsPerUpdate - pendingPhaseSteps);
        for (int i = 0; i < runLength; ++i)
            phases[i] = phase + static_cast<double> (pendingPhaseSteps + i) * step;

        const auto sounding = advanceEnvelope (levels, runLength);

        switch (waveformType.load())
        {
            case triangle: shapeRun (VoiceWaveform::triangle, phases, levels, outputLevel, samples, sounding); break;
            case square:   shapeRun (VoiceWaveform::square, phases, levels, outputLevel, samples, sounding); break;
            case sawtooth: shapeRun (VoiceWaveform::sawtooth, phases, levels, outputLevel, samples, sounding); break;
            default:       shapeRun (VoiceWaveform::sine, phases, levels, outputLevel, samples, sounding); break;
        }

        for (int channel = 0; channel < outputBuffer.getNumChannels(); ++channel)
            juce::FloatVectorOperations::add (outputBuffer.getWritePointer (channel, startSample), samples, sounding);

        pendingPhaseSteps += sounding;
        if (pendingPhaseSteps == phaseStepsPerUpdate)
        {
            phase = wrappedPhase (phase + phaseStepsPerUpdate * step);
            pendingPhaseSteps = 0;
        }

        startSample += sounding;
        numSamples -= sounding;
    }
}
