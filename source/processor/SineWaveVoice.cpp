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
        envelopeIncrement = 1.0 / stageSamplesLeft;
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
        envelopeIncrement = (sustainLevel.load() - 1.0) / stageSamplesLeft;
    }
    else
    {
        envelopeLevel = sustainLevel.load();
        envelopeStage = sustain;
    }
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
        envelopeIncrement = -envelopeLevel / stageSamplesLeft;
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

double SineWaveVoice::waveformValue() const noexcept
{
    constexpr auto twoPi = juce::MathConstants<double>::twoPi;

    switch (waveformType.load())
    {
        case triangle:
        {
            const auto p = std::fmod (phase, twoPi) / twoPi;
            return p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p;
        }
        case square:
            return std::sin (phase) > 0.0 ? 1.0 : -1.0;
        case sawtooth:
            return std::fmod (phase, twoPi) / twoPi * 2.0 - 1.0;
        default:
            return std::sin (phase);
    }
}

void SineWaveVoice::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    if (phaseDelta == 0.0 || envelopeStage == idle)
        return;

    for (int i = 0; i < numSamples; ++i)
    {
        switch (envelopeStage)
        {
            case attack:
                envelopeLevel += envelopeIncrement;
                if (envelopeLevel >= 1.0 || --stageSamplesLeft < 1)
                {
                    envelopeLevel = 1.0;
                    enterDecay();
                }
                break;

            case decay:
                envelopeLevel += envelopeIncrement;
                if (envelopeLevel <= sustainLevel.load() || --stageSamplesLeft < 1)
                {
                    envelopeLevel = sustainLevel.load();
                    envelopeStage = sustain;
                }
                break;

            case release:
                envelopeLevel += envelopeIncrement;
                if (envelopeLevel <= 0.0 || --stageSamplesLeft < 1)
                {
                    endNote();
                    return;
                }
                break;

            case sustain:
                break;

            default:
                return;
        }

        const auto w = static_cast<float> (waveformValue());
        const auto sample = static_cast<float> (static_cast<double> (w) * outputLevel * envelopeLevel);

        for (int channel = 0; channel < outputBuffer.getNumChannels(); ++channel)
            outputBuffer.addSample (channel, startSample + i, sample);

        phase += phaseDelta;
    }
}
